// Answers the requests of the command-line program (xnpr, xnls, xnmod, xnrm and the rest) on
// the simulator's server objects. They are told apart from the object model's requests by
// their "zP" line, which only the command-line program writes. A print request asks the client
// for each named file and makes a job of them; the others list, change or report.
#pragma once

#include <mutex>

#include "RequestHandler.h"

namespace xnsim
{
class ServerObjects;
struct Reply;
struct Request;
} // namespace xnsim

class CommandHandler : public RequestHandler
{
public:
    // objects is shared with the other handlers; lock guards it across connections.
    CommandHandler(xnsim::ServerObjects& objects, std::mutex& lock);

    bool handle(const SimRequest& request, ServerSession& session) override;

private:
    void print(const xnsim::Request& request, ServerSession& session, xnsim::Reply& reply);

    xnsim::ServerObjects& objects;
    std::mutex& lock;
};
