// One document of a job; its object name is the client file that holds its content.
// A record class: the state operations answer 4 (XnObject::RecordClass).
#pragma once

#include "XnObject.h"

class XnDocument : public XnObject
{
public:
    // Inline, as every class-level datum, so that both library builds load in one process.
    static constexpr const char* CLASS_OID = "1.0.10175.1.3.15";

    XnDocument();
    // The text goes to the locale field.
    explicit XnDocument(const Str& locale);
    XnDocument(const XnDocument& other);
    ~XnDocument() override;
    XnDocument& operator=(const XnDocument& other);
    // Becomes other as assignment would, taking its attributes over instead of copying them;
    // other is left without attributes.
    void takeFrom(XnDocument& other);
};
