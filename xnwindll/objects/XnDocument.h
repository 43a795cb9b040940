// One document of a job; its object name is the client file that holds its content.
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

    // Not supported for this class: 4, nothing sent, the message left as it was.
    int create(Str& message) override;
    int disable(Str& message) override;
    int enable(Str& message) override;
    int pause(unsigned char flag, Str& message, unsigned char async) override;
    int removeAllJobs(Str& message) override;
    int resume(Str& message) override;
};
