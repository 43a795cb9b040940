#include "FilterValue.h"

#include <cstring>

bool FilterValue::needsQuotes(const Str& value)
{
    const char* bytes = value.ptr();
    for (int i = 0; i < value.numBytes(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // Blanks of every kind end a bare value; the rest would quote, escape, group or
        // compare.
        if (c <= ' ' || c == 0x7F || std::strchr("\"'\\()|&=", c))
            return true;
    }
    return false;
}

Str FilterValue::quoted(const Str& value)
{
    Str text(value);
    if (!text.enquote('\'')) {
        // Quoting by symbols failed (a byte the symbol layer cannot take): the same escapes,
        // byte by byte.
        text = "'";
        const char* bytes = value.ptr();
        for (int i = 0; i < value.numBytes(); ++i) {
            if (bytes[i] == '\'' || bytes[i] == '\\')
                text += "\\";
            const char one[2] = {bytes[i], 0};
            text += one;
        }
        text += "'";
    }
    return text;
}

Str FilterValue::of(const Str& value)
{
    return needsQuotes(value) ? quoted(value) : value;
}
