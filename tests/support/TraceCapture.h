#pragma once

#include <memory>
#include <string>
#include <vector>

class TempWorkspace;

// Tracing of some trace groups into a trace log of a workspace of its own, for as long
// as the object lives; then the process's own trace settings are read again.
class TraceCapture
{
public:
    // switches: "trace.cfg" lines of the kinds of lines to log.
    explicit TraceCapture(const char* groups, const char* switches = "log-functions=y\n");
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // The log's lines from their group tag on (the time stamp left out).
    std::vector<std::string> lines() const;
    void clear();

private:
    std::unique_ptr<TempWorkspace> ws;
};
