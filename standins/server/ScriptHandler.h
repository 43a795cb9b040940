// Answers requests from the test's script, read again for every connection so a test can
// change it between requests without restarting the simulator.
#pragma once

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
};
