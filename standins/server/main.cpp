// xnsim: a print server simulator for tests and the demo.
//
//   xnsim [--port N] [--address A] [--records DIR] [--script FILE]
//         [--locale N] [--dce-binding TEXT] [--interface-version N] [--objects FILE]
//         [--events on|off]
//
// Listens on A (127.0.0.1) port N (6874; 0 picks a free port whose port above is free too), prints
// "listening PORT" once it accepts connections, and serves requests until it is stopped. Its event
// daemon listens on the port above (EventDaemon.h). With --objects it keeps the server objects of
// FILE in memory, answers the object operations from them and has the event daemon tell registered
// clients of every object that changes. "--events off" leaves the event daemon out (a server
// whose event channel cannot be set up).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "CleanStop.h"
#include "CommandHandlers.h"
#include "DelayHandler.h"
#include "EventDaemon.h"
#include "FindHandler.h"
#include "JobDesk.h"
#include "ObjectHandler.h"
#include "ProbeHandler.h"
#include "ScriptHandler.h"
#include "SimRecorder.h"
#include "Simulator.h"
#include "ThinBinding.h"

int main(int argc, char** argv)
{
    endCleanlyOnStop();
    std::string address = "127.0.0.1", records, script, objects;
    bool withEvents = true;
    int port = ThinBinding::DEFAULT_PORT;
    ProbeAnswers answers;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (i + 1 == argc) {
            std::fprintf(stderr, "xnsim: %s needs a value\n", option.c_str());
            return 2;
        }
        const char* value = argv[++i];
        if (option == "--port")
            port = std::atoi(value);
        else if (option == "--address")
            address = value;
        else if (option == "--records")
            records = value;
        else if (option == "--script")
            script = value;
        else if (option == "--locale")
            answers.locale = std::atoi(value);
        else if (option == "--dce-binding")
            answers.dceBinding = value;
        else if (option == "--interface-version")
            answers.interfaceVersion = std::atoi(value);
        else if (option == "--objects")
            objects = value;
        else if (option == "--events")
            withEvents = std::string(value) != "off";
        else {
            std::fprintf(stderr, "xnsim: unknown option %s\n", option.c_str());
            return 2;
        }
    }

    SimRecorder recorder(records);
    EventDaemon events(recorder);
    ScriptHandler scriptHandler(script, recorder);
    Simulator simulator(recorder, scriptHandler);
    simulator.addHandler(std::make_unique<DelayHandler>());
    simulator.addHandler(std::make_unique<ProbeHandler>(answers));
    if (!objects.empty()) {
        auto handler = std::make_unique<ObjectHandler>(objects);
        if (!handler->ok()) {
            std::fprintf(stderr, "xnsim: %s: %s\n", objects.c_str(), handler->loadError().c_str());
            return 2;
        }
        handler->objects().setObserver(&events);
        // The command-line program's requests, the object model's job requests (submission,
        // uploads, queries, job control) and the finds first: the object handler answers every
        // request.
        simulator.addHandler(std::make_unique<CommandHandler>(handler->objects(), handler->lock()));
        simulator.addHandler(
            std::make_unique<JobDesk>(handler->objects(), handler->lock(), recorder));
        simulator.addHandler(std::make_unique<FindHandler>(handler->objects(), handler->lock()));
        simulator.addHandler(std::move(handler));
    }
    simulator.addHandler(std::make_unique<EndHandler>());
    // A port the system picks is one of a free pair: the event daemon takes the port above.
    int listening = -1;
    bool eventsListen = false;
    for (int attempt = 0; attempt < 50; ++attempt) {
        listening = simulator.listen(address, port);
        if (listening < 0)
            break;
        eventsListen = withEvents && events.listen(address, listening + 1);
        if (eventsListen || !withEvents || port != 0)
            break;
        simulator.close();
    }
    if (listening < 0) {
        std::fprintf(stderr, "xnsim: cannot listen on %s port %d\n", address.c_str(), port);
        return 1;
    }
    if (eventsListen)
        events.start();
    else if (withEvents)
        std::fprintf(stderr, "xnsim: no event daemon on port %d\n", listening + 1);
    std::printf("listening %d\n", listening);
    std::fflush(stdout);
    simulator.serve();
    return 0;
}
