#pragma once

#include <memory>
#include <string>
#include <vector>

class TempWorkspace;

// Function tracing of some trace groups into a trace log of a workspace of its own, for as long
// as the object lives; then the process's own trace settings are read again.
class TraceCapture
{
public:
    explicit TraceCapture(const char* groups);
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // The log's lines from their group tag on (the time stamp left out).
    std::vector<std::string> lines() const;
    void clear();

private:
    std::unique_ptr<TempWorkspace> ws;
};
