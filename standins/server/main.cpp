// xnsim: a print server simulator for tests and the demo (usage below).
//
// It keeps the server objects of a file in memory (the bundled sample unless --objects names
// one), answers the object operations from them and has its event daemon, on the port above its
// own (EventDaemon.h), tell registered clients of every object that changes.
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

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
#include "Socket.h"
#include "ThinBinding.h"
#include "ProcessStart.h"
#include "ProgramOutput.h"

namespace
{

const char* const SYNOPSIS =
    "usage: xnsim [--port N] [--address A] [--objects FILE] [--records DIR] [--script FILE]\n"
    "             [--locale N] [--dce-binding TEXT] [--interface-version N] [--events on|off]\n"
    "             [--timeout MS]\n";

const char* const DESCRIPTION =
    "\n"
    "A print server simulator. Listens on A (127.0.0.1) port N (6874; 0 picks a free port whose\n"
    "port above is free too), prints \"listening PORT\" once it accepts connections and serves\n"
    "requests until it is stopped. Its event daemon listens on the port above.\n"
    "\n"
    "  --objects FILE        the server objects to start with (default: the bundled sample of\n"
    "                        printers p1 and p2 and two jobs, share/xnsim/objects.txt)\n"
    "  --records DIR         write what was received to DIR\n"
    "  --script FILE         answer the requests that FILE describes first\n"
    "  --locale N            the locale code the server answers with\n"
    "  --dce-binding TEXT    the DCE binding the server answers with\n"
    "  --interface-version N the interface version the server answers with\n"
    "  --events off          leave the event daemon out\n"
    "  --timeout MS          how long a message from a client may take (100 s by default)\n"
    "  --help                this text\n"
    "\n"
    "The options of the command-line programs that it takes are shown by any of them with\n"
    "--help (xnls --help); it refuses the others, as a server does.\n";

// What is not understood is refused, with the usage.
int usageError(const std::string& problem)
{
    std::fprintf(stderr, "xnsim: %s\n%s", problem.c_str(), SYNOPSIS);
    return 2;
}

// A whole decimal number (a sign allowed) from least to most; false for anything else.
template <typename Number>
bool readNumber(const std::string& text, long least, long most, Number& out)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < least || value > most)
        return false;
    out = static_cast<Number>(value);
    return true;
}

// The bundled sample, beside the program: share/xnsim/objects.txt above its bin folder, in the
// build tree and in an installed tree alike.
std::string sampleObjects()
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return "objects.txt";
    std::string path(self, static_cast<std::size_t>(length));
    path.erase(path.find_last_of('/'));
    path.erase(path.find_last_of('/') + 1);
    return path + "share/xnsim/objects.txt";
}

} // namespace

int main(int argc, char** argv)
{
    startProcess();
    endCleanlyOnStop();
    std::string address = "127.0.0.1", records, script, objects;
    bool withEvents = true;
    int port = ThinBinding::DEFAULT_PORT;
    ProbeAnswers answers;
    long timeout = 0;
    // Each option with a value: whether the value is understood (a refused one ends the
    // program, so what it set is never used).
    using Take = std::function<bool(const std::string&)>;
    const auto text = [](std::string& into) {
        return Take([&into](const std::string& value) {
            into = value;
            return true;
        });
    };
    const std::map<std::string, Take> options = {
        {"--port", [&](const std::string& v) { return readNumber(v, 0, 65535, port); }},
        {"--address",
         [&](const std::string& v) {
             in_addr parsed{};
             address = v;
             return inet_aton(v.c_str(), &parsed) != 0;
         }},
        {"--objects", text(objects)},
        {"--records", text(records)},
        {"--script", text(script)},
        {"--locale",
         [&](const std::string& v) { return readNumber(v, INT_MIN, INT_MAX, answers.locale); }},
        {"--dce-binding", text(answers.dceBinding)},
        {"--interface-version",
         [&](const std::string& v) {
             return readNumber(v, INT_MIN, INT_MAX, answers.interfaceVersion);
         }},
        {"--events",
         [&](const std::string& v) {
             withEvents = v == "on";
             return v == "on" || v == "off";
         }},
        {"--timeout", [&](const std::string& v) { return readNumber(v, 1, INT_MAX, timeout); }},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            writeOutput(SYNOPSIS, std::strlen(SYNOPSIS));
            writeOutput(DESCRIPTION, std::strlen(DESCRIPTION));
            return endProgram(0);
        }
        auto known = options.find(option);
        if (known == options.end())
            return usageError(
                (option.rfind('-', 0) == 0 ? "unknown option " : "unexpected argument ") + option);
        if (i + 1 == argc)
            return usageError(option + " needs a value");
        const std::string value = argv[++i];
        if (!known->second(value))
            return usageError("bad value for " + option + ": " + value);
    }
    if (timeout > 0)
        Socket::setSelectTimeout(timeout);
    if (objects.empty()) {
        objects = sampleObjects();
        std::fprintf(stderr,
                     "xnsim: serving the sample objects of %s (--objects FILE names others)\n",
                     objects.c_str());
    }

    SimRecorder recorder(records);
    EventDaemon events(recorder);
    ScriptHandler scriptHandler(script, recorder);
    Simulator simulator(recorder, scriptHandler);
    simulator.addHandler(std::make_unique<DelayHandler>());
    simulator.addHandler(std::make_unique<ProbeHandler>(answers));
    {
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
    std::string reason, eventsReason;
    for (int attempt = 0; attempt < 50; ++attempt) {
        listening = simulator.listen(address, port, reason);
        if (listening < 0)
            break;
        eventsListen = withEvents && events.listen(address, listening + 1, eventsReason);
        if (eventsListen || !withEvents || port != 0)
            break;
        simulator.close();
    }
    if (listening < 0) {
        std::fprintf(stderr, "xnsim: cannot listen on %s port %d: %s\n", address.c_str(), port,
                     reason.c_str());
        return 1;
    }
    if (eventsListen)
        events.start();
    else if (withEvents)
        std::fprintf(stderr, "xnsim: no event daemon on port %d: %s\n", listening + 1,
                     eventsReason.c_str());
    // A start that could not be reported is none: whoever started it learns its port here.
    printOutput("listening %d\n", listening);
    if (!flushOutput())
        return endProgram(1);
    simulator.serve();
    return 0;
}
