/*
 * Writes transport trace lines through CTrace: errors unconditionally, and entry lines, comments
 * and buffer dumps only when the scope logs that kind.
 */
#include "TransportTrace.h"

#include "CTrace.h"

#include <string>

void traceEntry(CTrace& trace)
{
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", trace.function);
}

void traceComment(CTrace& trace, const char* text)
{
    if (trace.logs(CTrace::LOG_COMMENTS))
        trace.writeComment(text);
}

void traceError(CTrace& trace, const char* text)
{
    trace.writeError(text);
}

void traceError(CTrace& trace, const char* text, long value)
{
    trace.writeError((std::string(text) + std::to_string(value)).c_str());
}

void traceError(CTrace& trace, const char* text, const char* value)
{
    // A null value is written as the text alone.
    trace.writeError((std::string(text) + (value != nullptr ? value : "")).c_str());
}

void traceSend(CTrace& trace, const char* data, long length)
{
    if (trace.logs(CTrace::LOG_COMMUNICATIONS) && trace.logs(CTrace::LOG_BUFFERS))
        trace.writeBuffer("Sending:", data, length > 0 ? static_cast<unsigned long>(length) : 0);
}

void traceReceive(CTrace& trace, const char* data, long length)
{
    if (trace.logs(CTrace::LOG_COMMUNICATIONS) && trace.logs(CTrace::LOG_BUFFERS))
        trace.writeBuffer("Received:", data, length > 0 ? static_cast<unsigned long>(length) : 0);
}
