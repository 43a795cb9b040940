// An auxiliary sheet (banner, separator or trailer page) on the server.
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

    // Not supported for this class: 4, nothing sent, the message left as it was.
    int create(Str& message) override;
    int disable(Str& message) override;
    int enable(Str& message) override;
    int pause(unsigned char flag, Str& message, unsigned char async) override;
    int removeAllJobs(Str& message) override;
    int resume(Str& message) override;
};
