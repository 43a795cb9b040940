// Client and server message texts. Client result numbers map to strings of the resource
// library; server message numbers map to the per-language catalogue of the process locale,
// English when the locale's catalogue is not installed, then to the client texts, and last to
// the generic text (string 208 with the number).
#pragma once

#include "CTrace.h"
#include "DynamicLinkLibrary.h"
#include "Str.h"

#include <cstdarg>
#include <cstdio>

// The resource library "xnresrc.dll", loaded when the first client message text is needed.
// Inline, so the two builds of the library share it.
inline DynamicLinkLibrary resourceLibrary(Str("xnresrc.dll"), 1);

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
