// An initial-value object for jobs: the defaults a new job takes.
// A record class: the state operations answer 4 (XnObject::RecordClass).
#pragma once

#include "XnObject.h"

class XnIVJ : public XnObject
{
public:
    // Inline, as every class-level datum, so that both library builds load in one process.
    static constexpr const char* CLASS_OID = "1.0.10175.1.3.17";

    XnIVJ();
    XnIVJ(const XnIVJ& other);
    ~XnIVJ() override;
    XnIVJ& operator=(const XnIVJ& other);
};
