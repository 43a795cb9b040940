#include "ScriptHandler.h"

#include <sys/stat.h>

#include "SimRecorder.h"

ScriptHandler::ScriptHandler(std::string path, SimRecorder& recorder)
    : path(std::move(path)), recorder(recorder)
{
}

Script ScriptHandler::current()
{
    if (path.empty())
        return Script();
    std::lock_guard<std::mutex> guard(lock);
    struct stat file = {};
    const bool known = ::stat(path.c_str(), &file) == 0;
    if (known && haveCached && file.st_mtim.tv_sec == stamp.tv_sec &&
        file.st_mtim.tv_nsec == stamp.tv_nsec && file.st_size == size && file.st_ino == inode)
        return cached;
    std::string error;
    Script script = Script::load(path, error);
    if (!error.empty())
        recorder.log("script-error " + error);
    // File times advance in coarse steps: a file changed within the last second may change
    // again without a new time, so only an older one is trusted to be the one read.
    haveCached = known && error.empty() && file.st_mtim.tv_sec + 1 < std::time(nullptr);
    stamp = file.st_mtim;
    size = file.st_size;
    inode = file.st_ino;
    if (haveCached)
        cached = script;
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
        for (std::size_t i = 0; i < rule.actions.size(); ++i) {
            const ScriptAction& action = rule.actions[i];
            // The actions start over until one fails; with nothing before it there is nothing
            // to repeat (and an endless loop that sends nothing).
            if (action.kind == ScriptAction::Again) {
                if (i == 0)
                    break;
                i = static_cast<std::size_t>(-1); // the loop's step makes it 0
                continue;
            }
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
    case ScriptAction::Again:
        break;
    }
    return false;
}
