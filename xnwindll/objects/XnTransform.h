// A transform: a conversion step the server applies to documents.
// A record class: the state operations answer 4 (XnObject::RecordClass).
#pragma once

#include "XnObject.h"

class XnTransform : public XnObject
{
public:
    // Inline, as every class-level datum, so that both library builds load in one process.
    static constexpr const char* CLASS_OID = "1.3.57.0.4.1.3.101";

    XnTransform();
    XnTransform(const XnTransform& other);
    ~XnTransform() override;
    XnTransform& operator=(const XnTransform& other);
};
