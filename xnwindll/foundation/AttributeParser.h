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

// copyQuotedToken over length bytes of a text whose bytes are its symbols (ASCII text, read
// where it stands): the same result, without a symbol lookup per byte.
int copyQuotedBytes(const char* src, int length, int& pos, Str& out, char delim);

// The common form of one attribute in a reply, an ASCII text of a plain name, "=" and quoted
// values each ended by white space or the end (name = "a" 'b'), read straight from its bytes:
// true with name set and the values appended as parseAttributeStrings (keeping backslashes)
// would read them. False, with both untouched, for any other text, which is then the full
// parser's.
bool parseSimpleAttribute(const Str& text, Str& name, SimpleStorage<Str>& values);

// Appends count symbols of src from start to out in one step (nothing when count is below 1);
// false when out cannot grow.
bool appendSymbols(Str& out, const Str& src, int start, int count);
