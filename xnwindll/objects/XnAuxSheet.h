// An auxiliary sheet (banner, separator or trailer page) on the server.
// A record class: the state operations answer 4 (XnObject::RecordClass).
#pragma once

#include "XnObject.h"

class XnAuxSheet : public XnObject
{
public:
    // Inline, as every class-level datum, so that both library builds load in one process.
    static constexpr const char* CLASS_OID = "1.0.10175.1.3.10";

    XnAuxSheet();
    // The text goes to the locale field.
    explicit XnAuxSheet(const Str& locale);
    XnAuxSheet(const XnAuxSheet& other);
    ~XnAuxSheet() override;
    XnAuxSheet& operator=(const XnAuxSheet& other);
};
