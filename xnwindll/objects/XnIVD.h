// An initial-value object for documents: the defaults a new document takes.
// A record class: the state operations answer 4 (XnObject::RecordClass).
#pragma once

#include "XnObject.h"

class XnIVD : public XnObject
{
public:
    // Inline, as every class-level datum, so that both library builds load in one process.
    static constexpr const char* CLASS_OID = "1.0.10175.1.3.18";

    XnIVD();
    XnIVD(const XnIVD& other);
    ~XnIVD() override;
    XnIVD& operator=(const XnIVD& other);
};
