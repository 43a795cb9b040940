// The lines of a request text that the library and the command-line program both write: a
// "z" line of one value, and the identity attributes that say who asks (the user, the locale,
// the user's names) and whether a DCE identity follows. A value holding a line feed would end
// its line early and let the rest pass for request lines of its own: it is refused with 316
// and a message naming the line, and nothing is appended.
#pragma once

#include "Str.h"

class RequestLines
{
public:
    // key, the value and a line feed.
    static int appendLine(const char* key, const Str& value, Str& text, Str& message);
    // The user attributes, with assign between an attribute and its values; user is the
    // "zI" value (name@host), locale the "zx" one.
    static int appendIdentity(const Str& user, const Str& locale, const char* assign, Str& text,
                              Str& message);
    // Whether a DCE identity follows and which: none when dceId is empty.
    static int appendDce(const Str& dceId, Str& text, Str& message);

    static bool holdsLineFeed(const Str& value);
    // 316, with the message naming the line whose value holds a line feed.
    static int refuse(const char* key, Str& message);
};
