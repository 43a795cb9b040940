/*
 * Loads the object set once, then answers each request's text from it, holding the mutex only
 * while the set works.
 */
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
    session.sendReply(reply);
    return true;
}
