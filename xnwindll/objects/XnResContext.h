// A resource context on the server. Not exported: only createObject makes one.
#pragma once

#include "XnObject.h"

class XnResContext : public XnObject
{
public:
    XnResContext();
    XnResContext(const XnResContext& other);
    ~XnResContext() override;
    XnResContext& operator=(const XnResContext& other);
};
