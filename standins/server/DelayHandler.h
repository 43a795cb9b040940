// Holds a request back before the handlers after it answer: a request whose "zx" lines carry
// the simulator's own attribute "xnsim-delay" with a number of milliseconds waits that long.
// Tests use it to catch an operation while it runs (asynchronous waits, cancellation).
#pragma once

#include "RequestHandler.h"

class DelayHandler : public RequestHandler
{
public:
    static const char* const ATTRIBUTE;

    // Never answers: it only waits, then passes the request on.
    bool handle(const SimRequest& request, ServerSession& session) override;
};
