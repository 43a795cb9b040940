// The simulator answers each request through a chain of handlers: the first that takes the
// request answers it completely (its messages and the end message). New server behaviour
// (objects, finds, paging) comes in as further handlers.
#pragma once

#include <string>

class ServerSession;

struct SimRequest {
    int connection = 0;
    std::string text; // the request text as received, terminating NUL included
    int command = -1; // the code after "zC", -1 when the text does not start so
};

class RequestHandler
{
public:
    virtual ~RequestHandler() = default;
    // Answers the request and returns true, or returns false untouched to pass it on.
    virtual bool handle(const SimRequest& request, ServerSession& session) = 0;
};
