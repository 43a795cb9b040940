// A medium (paper form) known to the server.
#pragma once

#include "XnObject.h"

class XnMedium : public XnObject
{
public:
    XnMedium();
    XnMedium(const XnMedium& other);
    ~XnMedium() override;
    XnMedium& operator=(const XnMedium& other);
};
