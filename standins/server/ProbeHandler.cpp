/*
 * Answers the binding's three probes from fixed answers, and returns false for any other command
 * so that another handler can take it.
 */
#include "ProbeHandler.h"

#include "ServerSession.h"
#include "ThinBinding.h"

bool ProbeHandler::handle(const SimRequest& request, ServerSession& session)
{
    bool sent = true;
    switch (request.command) {
    case ThinBinding::PROBE_LOCALE:
        sent = session.sendOutput(std::to_string(answers.locale));
        break;
    case ThinBinding::PROBE_DCE_BINDING:
        // An empty binding is answered with error text instead of empty output.
        sent = answers.dceBinding.empty() ? session.sendError("no DCE binding")
                                          : session.sendOutput(answers.dceBinding);
        break;
    case ThinBinding::PROBE_INTERFACE_VERSION:
        sent = session.sendOutput(" " + std::to_string(answers.interfaceVersion) + " ");
        break;
    default:
        return false;
    }
    // The binding's probe takes its one answer and closes: its end is not waited for.
    if (sent)
        session.sendEnd(false);
    return true;
}

bool EndHandler::handle(const SimRequest&, ServerSession& session)
{
    // Answers whatever request reaches it with the end message alone.
    session.sendEnd();
    return true;
}
