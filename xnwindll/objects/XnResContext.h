// A resource context on the server. Not exported: only createObject makes one.
// A record class: the state operations answer 4 (XnObject::RecordClass).
#pragma once

#include "XnObject.h"

class XnResContext : public XnObject
{
public:
    // Inline, as every class-level datum, so that both library builds load in one process.
    static constexpr const char* CLASS_OID = "1.0.10175.1.3.19";

    XnResContext();
    XnResContext(const XnResContext&) = delete;
    ~XnResContext() override;
    XnResContext& operator=(const XnResContext&) = delete;
};
