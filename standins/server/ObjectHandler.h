// Answers the object operations of the request text from the simulator's object set: one
// output text and/or one error text, then the end message. Every request reaches it, so
// unknown and malformed ones get error text from here.
#pragma once

#include <mutex>
#include <string>

#include "RequestHandler.h"
#include "ServerObjects.h"

class ObjectHandler : public RequestHandler
{
public:
    // Seeds the object set from a data file; ok() tells whether that worked.
    explicit ObjectHandler(const std::string& dataFile);

    bool ok() const { return error.empty(); }
    const std::string& loadError() const { return error; }
    bool handle(const SimRequest& request, ServerSession& session) override;

    // Where further operations are taught (codes the object set does not answer yet).
    xnsim::ServerObjects& objects() { return set; }
    // Held by every handler that reads or changes the set.
    std::mutex& lock() { return mutex; }

private:
    // Connections are served on threads of their own; one request changes the set at a time.
    std::mutex mutex;
    xnsim::ServerObjects set;
    std::string error;
};
