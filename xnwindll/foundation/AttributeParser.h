#pragma once

#include "AttributeString.h"
#include "SimpleStorage.h"
#include "Str.h"

// Reading of attribute text: the form AttributeString::toString writes (name = "a" "b c",
// name==) and the forms users type in attribute assignments (-name = v, name += v, a b= c ...).

// Parses text into set, which is emptied first. Returns 1 when the whole text was consumed;
// 0 when it is not attribute text, and then the set is empty. keepBackslashes keeps a doubled
// backslash inside quotes as it stands instead of reading it as one backslash.
int parseAttributeStrings(const Str& text, SimpleStorage<AttributeString>& set,
                          unsigned char keepBackslashes);

// Copies src from pos into out (emptied first) up to the first delim outside a quoted run,
// leaving pos on that delim; quotes are kept, and a backslash before a backslash or a "#"
// outside quotes is dropped. Returns 1 when the delim was found, 0 at the end of src.
int copyQuotedToken(const Str& src, int& pos, Str& out, unsigned short delim);

// True when none of the n bytes at p has its high bit set: such text has one symbol per byte,
// equal to it, in every code page.
bool isAsciiBytes(const char* p, int n);

// The walk of copyQuotedToken over length symbols, read by at(i); append(from, count) copies
// a run of them to the output (a reader of bytes that are their own symbols walks them where
// they stand).
template <class At, class Append>
int walkQuotedToken(const At& at, int length, int& pos, unsigned short delim, const Append& append)
{
    if (pos < 0)
        pos = 0;
    // The symbols kept go to out in runs: a run ends only where a symbol is dropped.
    int run = pos;
    unsigned short quote = 0;
    for (; pos < length; ++pos) {
        unsigned short sym = at(pos);
        if (quote) {
            // Inside a run a backslash escapes the symbol after it, so "a\\" ends at its quote;
            // before a backslash or "#" it goes, as outside quotes. A pair right before the
            // closing quote stays a pair: alone, the backslash would escape that quote for the
            // reader of the copy, which would then take the rest of the text as the value.
            const bool beforeClose = pos + 2 < length && at(pos + 2) == quote;
            if (sym == '\\' && pos + 1 < length &&
                ((at(pos + 1) == '\\' && !beforeClose) || at(pos + 1) == '#')) {
                if (!append(run, pos - run))
                    return 0;
                run = ++pos;
            } else if (sym == '\\' && pos + 1 < length) {
                ++pos;
            } else if (sym == quote) {
                quote = 0;
            }
        } else if (sym == delim) {
            return append(run, pos - run) ? 1 : 0;
        } else if (sym == '"' || sym == '\'') {
            quote = sym;
        } else if (sym == '\\' && pos + 1 < length && (at(pos + 1) == '\\' || at(pos + 1) == '#')) {
            // The backslash goes; the symbol it escapes starts the next run.
            if (!append(run, pos - run))
                return 0;
            run = ++pos;
        }
    }
    append(run, pos - run);
    return 0;
}

// The common form of one attribute in a reply, an ASCII text of a plain name, "=" and quoted
// values each ended by white space or the end (name = "a" 'b'), read straight from its bytes:
// true with name set and the values appended as parseAttributeStrings (keeping backslashes)
// would read them. False, with both untouched, for any other text, which is then the full
// parser's.
bool parseSimpleAttribute(const Str& text, Str& name, SimpleStorage<Str>& values);

// Appends count symbols of src from start to out in one step (nothing when count is below 1);
// false when out cannot grow.
bool appendSymbols(Str& out, const Str& src, int start, int count);
