#include "ObjectHandler.h"

#include "ServerSession.h"

ObjectHandler::ObjectHandler(const std::string& dataFile)
{
    set.loadFile(dataFile, error);
}

bool ObjectHandler::handle(const SimRequest& request, ServerSession& session)
{
    xnsim::Reply reply;
    {
        std::lock_guard<std::mutex> lock(mutex);
        reply = set.handle(request.text);
    }
    bool sent = true;
    if (!reply.out.empty())
        sent = session.sendOutput(reply.out);
    if (sent && !reply.error.empty())
        sent = session.sendError(reply.error);
    if (sent)
        session.sendEnd();
    return true;
}
