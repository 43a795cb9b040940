// A value compared in a find filter ("(1.0.10175.1.3.1.43==p1)"), written as a server's filter
// reader takes it. A plain value goes bare, byte for byte; one holding a byte that would end
// the comparison or join another to it (a blank, a quote, a backslash, a parenthesis, "|",
// "&", "=") goes in apostrophes, where a backslash escapes an apostrophe or a backslash, so
// that it reaches the server whole and compares as one value.
#pragma once

#include "Str.h"

class FilterValue
{
public:
    // The value as it goes into a filter, bare when it can.
    static Str of(const Str& value);
    // The value in apostrophes, always: for comparisons whose value the filter's own form
    // quotes, such as a prefix.
    static Str quoted(const Str& value);
    // Whether the value needs the apostrophes.
    static bool needsQuotes(const Str& value);
};
