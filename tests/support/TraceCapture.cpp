/*
 * Points XN_REGISTRY and XNBASE at a private workspace whose trace.cfg enables the given groups,
 * then constructs a CTrace so the settings are read again; destruction restores the environment
 * and reloads.
 */
#include "TraceCapture.h"

#include "CTrace.h"
#include "TempWorkspace.h"

TraceCapture::TraceCapture(const char* groups, const char* switches)
    : ws(std::make_unique<TempWorkspace>())
{
    ws->setEnv("XN_REGISTRY", ws->path("registry").c_str());
    ws->setEnv("XNBASE", ws->dir().c_str());
    ws->write("trace.cfg",
              std::string("enabled=y\n") + switches + "log-trace-groups=" + groups + "\n");
    CTrace reload;
    // Empties the log so lines() starts blank.
    clear();
}

TraceCapture::~TraceCapture()
{
    CTrace::setFlags(0);
    CTrace::resetDepth();
    ws.reset(); // the environment as it was
    CTrace reload;
}

std::vector<std::string> TraceCapture::lines() const
{
    // A line is the date, the time and then the group tag.
    std::vector<std::string> out;
    for (const std::string& line : ws->lines("trace.log")) {
        const std::size_t time = line.find(' ');
        // For "D T TAG x", the first space is at 1 and the second at 3, giving "TAG x"; a line
        // with fewer than two spaces is kept whole.
        const std::size_t tag = time == std::string::npos ? time : line.find(' ', time + 1);
        out.push_back(tag == std::string::npos ? line : line.substr(tag + 1));
    }
    return out;
}

void TraceCapture::clear()
{
    ws->write("trace.log", "");
}
