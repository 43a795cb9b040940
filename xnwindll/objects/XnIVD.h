// An initial-value object for documents: the defaults a new document takes.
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

    // Not supported for this class: 4, nothing sent, the message left as it was.
    int disable(Str& message) override;
    int enable(Str& message) override;
    int pause(unsigned char flag, Str& message, unsigned char async) override;
    int removeAllJobs(Str& message) override;
    int resume(Str& message) override;
};
