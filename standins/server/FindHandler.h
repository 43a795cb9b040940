// Answers the find requests of the object model (request 7 with "1.3.57.0.4.3.3.999.4" true)
// over the simulator's objects: by class, by the containing object or the named objects of the
// "zO" lines, and by the filter of the "zf" line. A "zV" line "CHUNKSIZE=n" asks for pages:
// the simulator then announces "TOTAL_OBJECTS=" and the count, sends n objects per output
// message on the same connection, and ends with the end message.
#pragma once

#include <mutex>

#include "RequestHandler.h"

namespace xnsim
{
class ServerObjects;
}

class FindHandler : public RequestHandler
{
public:
    FindHandler(xnsim::ServerObjects& objects, std::mutex& lock);
    bool handle(const SimRequest& request, ServerSession& session) override;

private:
    xnsim::ServerObjects& objects;
    std::mutex& lock;
};
