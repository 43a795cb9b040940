#pragma once

// Trace lines of the transport classes, written under the caller's scope with the call-site
// tests of CTrace: errors always, the rest only when the scope logs that kind of line.
class CTrace;

// The entry line "> " and the scope's signature.
void traceEntry(CTrace& trace);
void traceComment(CTrace& trace, const char* text);
void traceError(CTrace& trace, const char* text);
// The text followed by the number or by a second text.
void traceError(CTrace& trace, const char* text, long value);
void traceError(CTrace& trace, const char* text, const char* value);
// Hexadecimal dumps of the traffic with the peer.
void traceSend(CTrace& trace, const char* data, long length);
void traceReceive(CTrace& trace, const char* data, long length);
