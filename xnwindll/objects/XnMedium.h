// A medium (paper form) known to the server.
// A record class: the state operations answer 4 (XnObject::RecordClass).
#pragma once

#include "XnObject.h"

class XnMedium : public XnObject
{
public:
    // Inline, as every class-level datum, so that both library builds load in one process.
    static constexpr const char* CLASS_OID = "1.0.10175.1.3.4";

    XnMedium();
    XnMedium(const XnMedium& other);
    ~XnMedium() override;
    XnMedium& operator=(const XnMedium& other);
};
