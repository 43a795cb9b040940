// Feeds arbitrary text to the attribute text parser and checks, besides the sanitizers' verdict,
// that a failed parse leaves nothing behind, that attributes survive being written and read
// back, and that the quote-aware copier walks any text to its end.
#include "AttributeParser.h"
#include "AttributeString.h"
#include "Str.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A dotted identifier or plain word: the names attribute text writes without quoting.
bool isPlainName(const Str& name)
{
    const char* p = name.ptr();
    if (!*p)
        return false;
    for (; *p; ++p) {
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '.' && *p != '_')
            return false;
    }
    return true;
}

// Backslashes come back doubled by design, so only values without them round-trip exactly.
bool hasBackslash(const AttributeString& attr)
{
    for (int n = 1; n <= attr.getNumValues(); ++n) {
        Str value;
        attr.getNthValue(n, value);
        if (std::strchr(value.ptr(), '\\'))
            return true;
    }
    return false;
}

void checkRoundTrip(const AttributeString& attr)
{
    if (!isPlainName(attr.getName()) || hasBackslash(attr))
        return;
    Str text;
    check(attr.toString(text) == 0);
    AttributeString back;
    check(back.fromString(text) == 0);
    check(back.isDefault() == attr.isDefault());
    if (attr.isDefault())
        check(back.getName() == attr.getName());
    else
        check(back == attr);
}

void parseAll(const Str& text, unsigned char keepBackslashes)
{
    SimpleStorage<AttributeString> set(10, 10);
    int result = parseAttributeStrings(text, set, keepBackslashes);
    check(result == 0 || result == 1);
    if (!result) {
        check(set.getNumElems() == 0);
        return;
    }
    for (int n = 1; n <= set.getNumElems(); ++n) {
        AttributeString attr;
        check(set.getNthElem(n, attr) == 0);
        checkRoundTrip(attr);
    }
}

// The first line names an attribute, every further line is one value.
void buildAndRoundTrip(const std::string& input)
{
    AttributeString attr;
    size_t start = 0;
    bool first = true;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        Str line(input.substr(start, end - start).c_str());
        if (first)
            attr.setName(line);
        else
            attr.push(line);
        first = false;
        start = end + 1;
    }
    checkRoundTrip(attr);
}

void walkQuoted(const Str& text)
{
    const int length = text.numSyms();
    Str token;
    int pos = 0;
    while (copyQuotedToken(text, pos, token, '\n')) {
        check(pos >= 0 && pos < length);
        ++pos;
    }
    check(pos == length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Str ends at the first NUL, as every text the library receives does.
    std::string input(reinterpret_cast<const char*>(data), size);
    input.resize(std::strlen(input.c_str()));
    Str text(input.c_str());

    parseAll(text, 1);
    parseAll(text, 0);
    AttributeString fromText(text);
    checkRoundTrip(fromText);
    buildAndRoundTrip(input);
    walkQuoted(text);
    return 0;
}
