// A resource context on the server. Not exported: only createObject makes one.
#pragma once

#include "XnObject.h"

class XnResContext : public XnObject
{
public:
    // Inline, as every class-level datum, so that both library builds load in one process.
    static constexpr const char* CLASS_OID = "1.0.10175.1.3.19";

    XnResContext();
    XnResContext(const XnResContext&) = delete;
    ~XnResContext() override;
    XnResContext& operator=(const XnResContext&) = delete;

    // Not supported for this class: 4, nothing sent, the message left as it was.
    int create(Str& message) override;
    int disable(Str& message) override;
    int enable(Str& message) override;
    int pause(unsigned char flag, Str& message, unsigned char async) override;
    int removeAllJobs(Str& message) override;
    int resume(Str& message) override;
};
