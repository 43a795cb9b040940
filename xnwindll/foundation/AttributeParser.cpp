#include "AttributeParser.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{

// One row of a token table: its text, the value it gives and, for name prefixes, the name
// state that follows.
struct TokenRow {
    const char* text;
    int value;
    int next;
};

const TokenRow NamePrefixes[] = {{"=", 0, 2}, {"-", 1, 1}};
const TokenRow NameOperators[] = {{"==", AttributeString::DefaultValue, 0},
                                  {"=", AttributeString::SetValues, 0},
                                  {"+=", AttributeString::AddValues, 0},
                                  {"-=", AttributeString::RemoveValues, 0}};
const TokenRow ValueOperators[] = {{"+=", AttributeString::AddValues, 0},
                                   {"-=", AttributeString::RemoveValues, 0},
                                   {"==", AttributeString::DefaultValue, 0}};
enum ValueKind { DoubleQuoted = 1, SingleQuoted = 2, Braced = 3 };
const TokenRow Openers[] = {{"\"", DoubleQuoted, 0}, {"'", SingleQuoted, 0}, {"{", Braced, 0}};

// Name states: the start of an attribute, a name after "-" or no prefix, a name after "=".
enum NameState { AttributeStart = 0, PlainName = 1, AssignedName = 2 };

// The state machine over one text. pos is the next symbol to read; every step reads at least
// one symbol or ends the text, so the parse always ends, and no step reads at or past the end.
class AttributeTextParser
{
public:
    AttributeTextParser(const Str& text, SimpleStorage<AttributeString>& set, unsigned char keep)
        : text(text), set(set), keepBackslashes(keep), length(text.numSyms())
    {
        // A text of ASCII bytes alone has one symbol per byte, equal to it, in every code
        // page: its symbols are read from the bytes directly.
        const char* bytes = text.ptr();
        if (length == text.numBytes() && isAsciiBytes(bytes, length))
            ascii = bytes;
    }

    int run()
    {
        set.clean();
        while (pos < length || (inName && nameState != AttributeStart)) {
            bool ok = inName ? parseAttributeName() : parseAttributeValue();
            if (!ok) {
                set.clean();
                return 0;
            }
        }
        return 1;
    }

private:
    bool parseAttributeName();
    bool parseAttributeValue();
    bool bareName(Str word);
    bool readQuoted(unsigned short quote, Str& value);
    bool readBraced(Str& value);
    bool readPlain(Str& value, bool started);
    bool defaultWord(const Str& word);
    bool lookAhead();
    bool storeValue(const Str& value);
    bool startAttribute(unsigned char compulsory, int state, const char* prefixText);
    bool addWork();
    AttributeString* lastAttribute();

    template <int N> const TokenRow* match(const TokenRow (&rows)[N], int& last) const;
    unsigned short at(int i) const
    {
        assert(i >= 0 && i < length && "read outside the text");
        return ascii ? static_cast<unsigned char>(ascii[i]) : text[i];
    }
    bool isWhite(int i) const { return Str::IsWhiteSpace(at(i)); }
    void skipWhite()
    {
        while (pos < length && isWhite(pos))
            ++pos;
    }

    const Str& text;
    SimpleStorage<AttributeString>& set;
    unsigned char keepBackslashes;
    int length;
    const char* ascii = nullptr;
    int pos = 0;
    bool inName = true;
    int nameState = AttributeStart;
    // The prefix the current name was written with, kept when the name turns out to be a value.
    Str prefix;
    AttributeString work;
};

// The first row whose text is the next non-white-space symbols from pos (as Str::getToken
// takes them: white space before the token passed over, none inside it, and no token that
// would reach past the end counted from pos); last is left on the token's final symbol. The
// symbols are compared where they stand, without a token string per row.
template <int N>
const TokenRow* AttributeTextParser::match(const TokenRow (&rows)[N], int& last) const
{
    int first = pos;
    while (first < length && isWhite(first))
        ++first;
    for (const TokenRow& row : rows) {
        const int count = int(std::strlen(row.text));
        if (pos + count > length || first + count > length)
            continue;
        int k = 0;
        while (k < count && at(first + k) == static_cast<unsigned char>(row.text[k]))
            ++k;
        if (k == count) {
            last = first + count - 1;
            return &row;
        }
    }
    return nullptr;
}

AttributeString* AttributeTextParser::lastAttribute()
{
    void* item = nullptr;
    if (set.SimpleStorageBase::getNthElem(set.getNumElems(), item))
        return nullptr;
    return static_cast<AttributeString*>(item);
}

bool AttributeTextParser::addWork()
{
    int index = 0;
    if (set.add(work, &index))
        return false;
    // A copy of an attribute never carries the compulsory marker; the parsed one does.
    lastAttribute()->setCompulsory(work.isCompulsory());
    return true;
}

bool AttributeTextParser::startAttribute(unsigned char compulsory, int state,
                                         const char* prefixText)
{
    work.reset();
    work.setValueQualifier(AttributeString::SetValues);
    work.setCompulsory(compulsory);
    prefix = prefixText;
    nameState = state;
    inName = true;
    return true;
}

bool AttributeTextParser::parseAttributeName()
{
    int last = 0;
    if (nameState == AttributeStart) {
        startAttribute(1, AttributeStart, "");
        skipWhite();
        if (pos >= length)
            return true;
        if (const TokenRow* row = match(NamePrefixes, last)) {
            startAttribute(row->value == 0 ? 0 : 1, row->next, row->text);
            pos = last + 1;
        } else {
            nameState = PlainName;
        }
    }

    // A quoted or braced name is never followed by an operator of its own.
    if (const TokenRow* row = match(Openers, last)) {
        pos = last;
        Str word;
        bool ok = row->value == Braced ? readBraced(word) : readQuoted(at(pos), word);
        return ok && bareName(word);
    }

    // The name's symbols join it in one run, ended by an operator, white space or the end.
    const int run = pos;
    auto takeName = [&]() {
        if (pos == run)
            return true;
        Str name = work.getName();
        return appendSymbols(name, text, run, pos - run) && work.setName(name) == 0;
    };
    for (;;) {
        if (pos >= length)
            return takeName() && bareName(work.getName());
        // Every operator begins with "=", "+" or "-": other name symbols need no look.
        const unsigned short sym = at(pos);
        if (sym != '=' && sym != '+' && sym != '-' && !isWhite(pos)) {
            ++pos;
            continue;
        }
        if (const TokenRow* row = match(NameOperators, last)) {
            if (!takeName())
                return false;
            pos = last + 1;
            if (row->value == AttributeString::DefaultValue) {
                work.setToDefaultValue(1);
                nameState = AttributeStart;
                return addWork();
            }
            work.setValueQualifier(AttributeString::ValueQualifier(row->value));
            skipWhite();
            if (pos >= length)
                return bareName(work.getName());
            inName = false;
            nameState = AttributeStart;
            return true;
        }
        if (isWhite(pos))
            return takeName() && bareName(work.getName());
        ++pos;
    }
}

// A name without an operator belongs to the attribute before it: after "-" or no prefix it is
// one more of its values; after "=" that attribute's last value was really this attribute's
// name. Whatever follows is read as values.
bool AttributeTextParser::bareName(Str word)
{
    int count = set.getNumElems();
    AttributeString* previous = lastAttribute();
    if (!previous || previous->isDefault())
        return false;
    if (nameState == AssignedName) {
        Str taken;
        if (previous->pop(taken))
            return false;
        unsigned short first = taken[0];
        Str name;
        if (first == '-' || first == '=')
            taken.subString(name, 1);
        else
            name = taken;
        work.setName(name);
        if (!word.isEmpty() && work.push(word))
            return false;
    } else {
        Str value = prefix;
        value += word;
        unsigned char compulsory = previous->isCompulsory();
        work = *previous;
        work.setCompulsory(compulsory);
        if (set.deleteElem(count))
            return false;
        if (!value.isEmpty() && work.push(value))
            return false;
    }
    nameState = AttributeStart;
    skipWhite();
    if (pos < length) {
        inName = false;
        return true;
    }
    inName = true;
    return addWork();
}

bool AttributeTextParser::parseAttributeValue()
{
    int last = 0;
    Str value;
    const TokenRow* opener = match(Openers, last);
    if (!opener)
        return readPlain(value, false);
    pos = last;
    if (opener->value == Braced)
        return readBraced(value) && storeValue(value);
    if (!readQuoted(at(pos), value))
        return false;
    // A quoted run directly followed by more symbols starts a plain value.
    if (pos < length && !isWhite(pos))
        return readPlain(value, true);
    return storeValue(value);
}

// pos is on the opening quote; an unterminated run takes the rest of the text.
bool AttributeTextParser::readQuoted(unsigned short quote, Str& value)
{
    int at = pos;
    if (Str::AppendDelimitedStr(text, at, quote, value, keepBackslashes) && at < length)
        pos = at + 1;
    else
        pos = length;
    return true;
}

// pos is on "{"; the value runs to the matching "}", or to the end of the text.
bool AttributeTextParser::readBraced(Str& value)
{
    int depth = 0;
    while (pos < length) {
        unsigned short sym = at(pos++);
        if (!value.push(sym))
            return false;
        if (sym == '{')
            ++depth;
        else if (sym == '}' && --depth == 0)
            break;
    }
    return true;
}

bool AttributeTextParser::readPlain(Str& value, bool started)
{
    // Plain symbols join the value in runs, ended by a quoted section, an "=" or the word's end.
    int run = pos;
    auto flush = [&]() {
        const bool ok = appendSymbols(value, text, run, pos - run);
        run = pos;
        return ok;
    };
    while (pos < length && !isWhite(pos)) {
        unsigned short sym = at(pos);
        if (sym == '}')
            return false;
        if (sym == '"' || sym == '\'') {
            if (!flush() || !readQuoted(sym, value))
                return false;
            run = pos;
            started = true;
            continue;
        }
        if (sym == '=' && started) {
            if (!flush())
                return false;
            if (pos + 1 < length && at(pos + 1) == '=' && (pos + 2 >= length || isWhite(pos + 2)) &&
                (!work.isEmpty() || (work.isCompulsory() && lastAttribute())))
                return defaultWord(value);
            // "a b= c": the word before "=" names the next attribute (see bareName).
            if (work.push(value) || !addWork())
                return false;
            ++pos;
            return startAttribute(0, AssignedName, "");
        }
        started = true;
        ++pos;
    }
    if (!flush() || work.push(value))
        return false;
    skipWhite();
    if (pos >= length) {
        inName = true;
        return addWork();
    }
    return lookAhead();
}

// A plain word ending in "==" (pos on the first "=") asks for word's default value. The
// attribute being read ends before it; one without values was really a value of the attribute
// before it.
bool AttributeTextParser::defaultWord(const Str& word)
{
    if (!work.isEmpty()) {
        if (!addWork())
            return false;
    } else if (lastAttribute()->push(work.getName())) {
        return false;
    }
    startAttribute(0, AttributeStart, "");
    work.setName(word);
    work.setToDefaultValue(1);
    pos += 2;
    return addWork();
}

// After a plain value and white space: an operator makes the word just read the name of a new
// attribute, a name prefix starts a new attribute, anything else is the next value.
bool AttributeTextParser::lookAhead()
{
    int last = 0;
    if (const TokenRow* row = match(ValueOperators, last)) {
        pos = last + 1;
        Str word;
        if (work.pop(word))
            return false;
        if (!work.isEmpty() && !addWork())
            return false;
        startAttribute(1, AttributeStart, "");
        work.setName(word);
        if (row->value == AttributeString::DefaultValue) {
            work.setToDefaultValue(1);
            return addWork();
        }
        work.setValueQualifier(AttributeString::ValueQualifier(row->value));
        skipWhite();
        if (pos < length) {
            inName = false;
            return true;
        }
        nameState = PlainName;
        return bareName(word);
    }
    if (const TokenRow* row = match(NamePrefixes, last)) {
        if (!addWork())
            return false;
        pos = last + 1;
        return startAttribute(row->value == 0 ? 0 : 1, row->next, row->text);
    }
    return true;
}

bool AttributeTextParser::storeValue(const Str& value)
{
    if (work.push(value))
        return false;
    skipWhite();
    if (pos < length)
        return true;
    inName = true;
    return addWork();
}

} // namespace

int parseAttributeStrings(const Str& text, SimpleStorage<AttributeString>& set,
                          unsigned char keepBackslashes)
{
    return AttributeTextParser(text, set, keepBackslashes).run();
}

bool appendSymbols(Str& out, const Str& src, int start, int count)
{
    if (count < 1)
        return true;
    Str run;
    return src.subString(run, start, count) && out.append(run);
}

int copyQuotedToken(const Str& src, int& pos, Str& out, unsigned short delim)
{
    out.reset();
    return walkQuotedToken([&src](int i) { return src[i]; }, src.numSyms(), pos, delim,
                           [&](int from, int count) { return appendSymbols(out, src, from, count); });
}

namespace
{

bool isAsciiWhite(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Symbols that never start or end a name's run in the full parser.
bool isPlainNameByte(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == '.' || c == '_' || c == ':';
}

} // namespace

bool isAsciiBytes(const char* p, int n)
{
    // Eight bytes at a time, the high bits gathered over a block before they are looked at.
    constexpr std::uint64_t high = 0x8080808080808080ull;
    int i = 0;
    while (n - i >= 256) {
        std::uint64_t bits = 0;
        for (int k = 0; k < 256; k += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i + k, sizeof word);
            bits |= word;
        }
        if (bits & high)
            return false;
        i += 256;
    }
    for (; i < n; ++i) {
        if (p[i] & 0x80)
            return false;
    }
    return true;
}

bool parseSimpleAttribute(const Str& text, Str& name, SimpleStorage<Str>& values)
{
    const char* p = text.ptr();
    const int n = text.numBytes();
    if (!isAsciiBytes(p, n))
        return false;
    int i = 0;
    auto skipWhite = [&]() {
        while (i < n && isAsciiWhite(p[i]))
            ++i;
    };
    skipWhite();
    const int nameStart = i;
    while (i < n && isPlainNameByte(p[i]))
        ++i;
    const int nameEnd = i;
    skipWhite();
    // "==" asks for the default value, and a name without "=" is no attribute of its own.
    if (nameEnd == nameStart || i >= n || p[i] != '=' || (i + 1 < n && p[i + 1] == '='))
        return false;
    ++i;
    skipWhite();
    if (i >= n)
        return false;
    // Each value is read into its own string first: nothing is stored unless all of them are
    // of this form.
    struct Span {
        int from, to;
    };
    Span spans[8];
    int count = 0;
    bool escaped = false;
    while (i < n) {
        const char quote = p[i];
        if ((quote != '"' && quote != '\'') || count == int(sizeof spans / sizeof *spans))
            return false;
        const int from = ++i;
        // Str::AppendDelimitedStr's escapes: a backslash before the quote or before a
        // backslash; any other backslash is an ordinary symbol.
        while (i < n && p[i] != quote) {
            if (p[i] == '\\' && i + 1 < n && (p[i + 1] == quote || p[i + 1] == '\\')) {
                escaped = escaped || p[i + 1] == quote;
                i += 2;
            } else {
                ++i;
            }
        }
        if (i >= n)
            return false; // unterminated: the full parser takes the rest as the value
        spans[count++] = {from, i};
        ++i;
        if (i < n && !isAsciiWhite(p[i]))
            return false; // a quoted run joined to more symbols is a plain value
        skipWhite();
    }
    Str read;
    if (!read.appendCharArray(p + nameStart, nameEnd - nameStart))
        return false;
    auto fill = [&](Str& value, const Span& span) {
        if (!escaped)
            return value.appendCharArray(p + span.from, span.to - span.from);
        const char quote = p[span.from - 1];
        int run = span.from;
        for (int j = span.from; j < span.to; ++j) {
            if (p[j] == '\\' && p[j + 1] == quote) {
                if (!value.appendCharArray(p + run, j - run))
                    return false;
                run = ++j; // the quote itself starts the next run
            } else if (p[j] == '\\' && p[j + 1] == '\\') {
                ++j;
            }
        }
        return value.appendCharArray(p + run, span.to - run);
    };
    const int before = values.getNumElems();
    for (int k = 0; k < count; ++k) {
        // Made where the storage keeps it, rather than copied there.
        Str* value = new (std::nothrow) Str;
        if (!value || !fill(*value, spans[k]) ||
            values.SimpleStorageBase::add(value, nullptr, nullptr) != 0) {
            delete value;
            while (values.getNumElems() > before)
                values.deleteElem(values.getNumElems());
            return false;
        }
    }
    name = read;
    return true;
}
