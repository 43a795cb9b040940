// Client and server message texts. Client result numbers map to strings of the resource
// library; server message numbers map to the per-language catalogue of the process locale,
// English when the locale's catalogue is not installed, then to the client texts, and last to
// the generic text (string 208 with the number).
#pragma once

#include "Str.h"

#include <cstdarg>
#include <cstdio>

// Client numbers that say what went wrong with the server or a setting, where the older numbers
// only say that something did; each has a text in the resource library.
enum ClientMessageNumber : unsigned long {
    MSG_SERVER_TIMED_OUT = 453,   // the server did not answer within the time-out
    MSG_SERVER_CLOSED = 454,      // the server closed the connection
    MSG_SERVER_MALFORMED = 455,   // the server sent a message that is not valid
    MSG_SERVER_REFUSED = 456,     // the server refused a part of the request
    MSG_CONNECT_FAILED = 457,     // no connection could be made
    MSG_REPLY_TOO_LONG = 458,     // the texts of one reply exceed the limit
    MSG_NOT_REGULAR_FILE = 459,   // a file to send is a pipe, device or directory
    MSG_UPLOAD_FAILED = 460,      // a file could not be sent
    MSG_NO_JOB_NAMED = 461,       // a job was printed but the reply names no job
};

// The resource library's text for a client number; empty for a number without one.
void getClientMessageText(unsigned long number, Str& out);
// The same with insert put in place of the text's first "%" and the character after it.
void getClientMessageText(unsigned long number, const Str& insert, Str& out);

// The text of a server message number formatted with the arguments, into buf (1024 bytes with
// its terminator). 0 when a text was found for the number, 1 when buf holds the generic text.
int writeMsgToBuffer(unsigned long number, char* buf, ...);
// Writes nothing: the programs print their own messages. Returns 0.
int writeMsgToFile(unsigned long number, FILE* file, ...);
// As writeMsgToBuffer over an argument list; 1 when the number was mapped to a text, else 0.
int MapServerMsgToText(unsigned long number, char* out, va_list args);

// A catalogue's text for a message of a set, for a process locale code; empty when none.
Str messageCatalog(const Str& catalogue, int localeId, int set, unsigned long number);

// The system's default locale as "ll_CC" in buf, which is cleared over bufLen bytes (at least
// 6). Returns buf.
char* GetWinLocale(char* buf, int bufLen);
