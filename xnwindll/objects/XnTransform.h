// A transform: a conversion step the server applies to documents.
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

    // Not supported for this class: 4, nothing sent, the message left as it was.
    int disable(Str& message) override;
    int enable(Str& message) override;
    int pause(unsigned char flag, Str& message, unsigned char async) override;
    int removeAllJobs(Str& message) override;
    int resume(Str& message) override;
};
