// Answers requests from the test's script. A test may change it between requests without
// restarting the simulator: it is read again whenever the file changed.
#pragma once

#include <ctime>
#include <mutex>
#include <string>

#include "RequestHandler.h"
#include "Script.h"

class SimRecorder;

class ScriptHandler : public RequestHandler
{
public:
    ScriptHandler(std::string path, SimRecorder& recorder);

    // The fault the script asks for before each request is received.
    ConnectFault connectFault();
    bool handle(const SimRequest& request, ServerSession& session) override;

private:
    Script current();
    bool run(const ScriptAction& action, ServerSession& session);

    std::string path;
    SimRecorder& recorder;
    // The last script read, and the file's state it was read from; connections read it from
    // several threads.
    std::mutex lock;
    Script cached;
    bool haveCached = false;
    timespec stamp{};
    long long size = -1;
    unsigned long long inode = 0;
};
