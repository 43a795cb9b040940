#include "ScriptHandler.h"

#include "SimRecorder.h"

ScriptHandler::ScriptHandler(std::string path, SimRecorder& recorder)
    : path(std::move(path)), recorder(recorder)
{
}

Script ScriptHandler::current()
{
    std::string error;
    Script script = path.empty() ? Script() : Script::load(path, error);
    if (!error.empty())
        recorder.log("script-error " + error);
    return script;
}

ConnectFault ScriptHandler::connectFault()
{
    return current().connectFault;
}

bool ScriptHandler::handle(const SimRequest& request, ServerSession& session)
{
    Script script = current();
    for (const ScriptRule& rule : script.rules) {
        if (!rule.matches(request))
            continue;
        for (const ScriptAction& action : rule.actions) {
            if (!run(action, session) || !session.isOpen())
                return true;
            if (action.kind == ScriptAction::End)
                return true;
        }
        session.sendEnd();
        return true;
    }
    return false;
}

bool ScriptHandler::run(const ScriptAction& action, ServerSession& session)
{
    switch (action.kind) {
    case ScriptAction::Out:
        return session.sendOutput(action.text);
    case ScriptAction::Err:
        return session.sendError(action.text);
    case ScriptAction::Cmd:
        return session.sendCommand(action.text);
    case ScriptAction::Raw:
        return session.sendRaw(action.text);
    case ScriptAction::File:
        return session.requestFile(action.fileType, action.text, true);
    case ScriptAction::Ask:
        return session.requestFile(action.fileType, action.text, false);
    case ScriptAction::ReadByte:
        return session.readByte();
    case ScriptAction::ReadFrame:
        return session.readFrame();
    case ScriptAction::End:
        return session.sendEnd();
    case ScriptAction::Close:
        recorder.log("fault " + std::to_string(session.connection()) + " close");
        session.close();
        return false;
    case ScriptAction::Stall:
        recorder.log("fault " + std::to_string(session.connection()) + " stall");
        session.stall();
        return false;
    }
    return false;
}
