#include "ProbeHandler.h"

#include "ServerSession.h"

bool ProbeHandler::handle(const SimRequest& request, ServerSession& session)
{
    bool sent = true;
    switch (request.command) {
    case 25:
        sent = session.sendOutput(std::to_string(answers.locale));
        break;
    case 28:
        sent = answers.dceBinding.empty() ? session.sendError("no DCE binding")
                                          : session.sendOutput(answers.dceBinding);
        break;
    case 29:
        sent = session.sendOutput(" " + std::to_string(answers.interfaceVersion) + " ");
        break;
    default:
        return false;
    }
    if (sent)
        session.sendEnd();
    return true;
}

bool EndHandler::handle(const SimRequest&, ServerSession& session)
{
    session.sendEnd();
    return true;
}
