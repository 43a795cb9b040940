/*
 * Tests Str, a string type whose text stays inline until a symbol-level call such as numSyms
 * creates a delegate object that then holds the bytes, and checks that results match on both
 * paths. Cases cover copy and assignment, number appends, symbol searches and edits, wildcard
 * matching, quoting, splitting and tokenizing into SimpleList<Str> or Str arrays, position
 * display, reading lines and words from streams, C-string helpers, multibyte decoding under a
 * UTF-8 locale, and the positional Format function with its refusals. items walks a list with
 * reset and getNext.
 */
#include "Str.h"

#include "RuntimeLocale.h"
#include "SimpleList.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> items(SimpleList<Str>& list)
{
    std::vector<std::string> out;
    list.reset();
    while (Str* s = list.getNext())
        out.emplace_back(s->ptr());
    return out;
}

using Pieces = std::vector<std::string>;

TEST(Str, DelegateHoldsTheBytesOnceCreated)
{
    Str s(std::string(50, 'x').c_str());
    // numBytes is read before and after numSyms to show that creating the delegate keeps the byte
    // count; 50 ASCII bytes give 50 symbols.
    const int bytesBefore = s.numBytes();
    EXPECT_EQ(s.numSyms(), 50);
    EXPECT_EQ(s.numBytes(), bytesBefore);
    EXPECT_EQ(std::string(s.ptr()), std::string(50, 'x'));
    // Once the delegate exists the append goes through it, and the new symbol sits at 0-based
    // index 50.
    s += "y";
    EXPECT_EQ(s.numSyms(), 51);
    EXPECT_EQ(s.getCharAtIndex(50), 'y');
}

TEST(Str, CopyStartsWithoutTheDelegateAndKeepsTheBytes)
{
    Str s("hello");
    s.numSyms();
    Str copy(s);
    EXPECT_EQ(copy, s);
    // A copy starts inline, so it counts no allocated bytes, while the original counts the size of
    // its delegate.
    EXPECT_EQ(copy.numBytesAllocated(), 0) << "inline, no delegate object counted";
    EXPECT_GT(s.numBytesAllocated(), 0) << "the delegate counts its own size";
    // clone returns a new heap Str that the caller must delete.
    Str* c = s.clone();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(*c == "hello");
    delete c;
}

TEST(Str, SelfAssignmentAndSelfAppendKeepTheContents)
{
    for (bool delegate : {false, true}) {
        Str s(std::string(20, 'a').c_str());
        if (delegate)
            s.numSyms();
        Str& alias = s;
        // Self-assignment must keep all 20 bytes, with and without a delegate.
        s = alias;
        EXPECT_EQ(s.numBytes(), 20);
        // Appending a string to itself must read the source before the buffer grows: 20 bytes
        // become 40, then 80 through its own pointer.
        s += s;
        EXPECT_EQ(std::string(s.ptr()), std::string(40, 'a')) << delegate;
        s += s.ptr();
        EXPECT_EQ(std::string(s.ptr()), std::string(80, 'a')) << delegate;
        // s.ptr() + 75 points into s's own 80-byte buffer, so the assignment must copy those last
        // 5 bytes before replacing the contents.
        s = s.ptr() + 75;
        EXPECT_STREQ(s.ptr(), "aaaaa") << delegate;
    }
}

TEST(Str, AssignmentAndComparison)
{
    Str a("abc"), b;
    b = a;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE(a != "abd");
    // Comparing with a null C string gives unequal rather than a match.
    EXPECT_FALSE(a == static_cast<const char*>(nullptr));
    b = "zz";
    // Ordering follows the bytes: "zz" sorts after "abc" on the first byte.
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a < b);
    Str sum = a + b;
    EXPECT_STREQ(sum.ptr(), "abczz");
    EXPECT_STREQ(static_cast<const char*>(a), "abc");
}

TEST(Str, CleanReleasesTheDelegateAndEmpties)
{
    Str s("some text");
    s.numSyms();
    // clean returns true, drops the delegate so no bytes are counted, and leaves a Str that works
    // again after assignment.
    EXPECT_TRUE(s.clean());
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.numBytesAllocated(), 0);
    s = "again";
    EXPECT_EQ(s.numSyms(), 5);
}

TEST(Str, NumberAppends)
{
    Str s;
    s.append(static_cast<unsigned long>(4294967295UL));
    s.append(" ");
    s.append(-3);
    s.append(" ");
    s.append(7L);
    s.append(" ");
    s.append(1234567.0);
    s.append(Str(" end"));
    EXPECT_STREQ(s.ptr(), "-1 -3 7 1.23457e+006 end");
    // After numSyms the same append goes through the delegate, and the last two bytes must match
    // what the inline path wrote.
    s.numSyms();
    s.append(static_cast<unsigned long>(4294967295UL));
    EXPECT_STREQ(s.ptr() + s.numBytes() - 2, "-1") << "the same through the delegate";
}

TEST(Str, SymbolOperationsForward)
{
    Str s("  key = value  ");
    // BothEnds removes every leading and trailing ' ' and keeps the inner spaces.
    EXPECT_TRUE(s.stripSyms(Str::BothEnds, ' '));
    EXPECT_STREQ(s.ptr(), "key = value");
    Str key, value;
    // prefix and suffix take the parts before and after '=', keeping the spaces next to it.
    EXPECT_TRUE(s.prefix(key, '='));
    EXPECT_TRUE(s.suffix(value, '='));
    EXPECT_STREQ(key.ptr(), "key ");
    EXPECT_STREQ(value.ptr(), " value");
    // Searches return 0-based indexes: "val" starts at 6, a missing symbol gives -2, and the last
    // 'e' in "key = value" is at 10.
    EXPECT_EQ(s.forwardSearch(Str("val"), 0), 6);
    EXPECT_EQ(s.forwardSearch('q', 0), -2);
    EXPECT_EQ(s.reverseSearch('e'), 10);
    // whereIsFirstSymFrom gives the index of the first symbol in the set, '=' at 4;
    // spanOfSymsTakenFrom counts the leading symbols that all come from the set, the 3 of "key".
    EXPECT_EQ(s.whereIsFirstSymFrom(Str("=")), 4);
    EXPECT_EQ(s.spanOfSymsTakenFrom(Str("yek")), 3);
    // compareNSyms returns 0 when the 3 symbols starting at index 6 equal "val".
    EXPECT_EQ(s.compareNSyms(Str("val"), 3, 6), 0);

    Str part;
    EXPECT_TRUE(s.subString(part, 6, 3));
    EXPECT_STREQ(part.ptr(), "val");
    // copyNSyms replaces part with the first 3 symbols of s.
    EXPECT_TRUE(part.copyNSyms(s, 3));
    EXPECT_STREQ(part.ptr(), "key");
    // truncateFrom(3) keeps "key", then retainFrom(1) drops the first symbol and leaves "ey".
    EXPECT_TRUE(s.truncateFrom(3));
    EXPECT_TRUE(s.retainFrom(1));
    EXPECT_STREQ(s.ptr(), "ey");
    EXPECT_TRUE(s.push('!'));
    unsigned char error = 7;
    // pop returns the last symbol and clears error to 0 on success.
    EXPECT_EQ(s.pop(error), '!');
    EXPECT_EQ(error, 0);
    EXPECT_EQ(s[0], 'e');
    s.toUpper();
    EXPECT_STREQ(s.ptr(), "EY");

    int i = 0;
    // intVal ignores the surrounding blanks, and 4294967296, one past the largest unsigned 32-bit
    // value, is refused.
    EXPECT_TRUE(Str(" 42 ").intVal(i));
    EXPECT_EQ(i, 42);
    EXPECT_FALSE(Str("4294967296").intVal(i)) << "does not fit 32 bits";
    double d = 0;
    EXPECT_TRUE(Str("1e+5").floatVal(d));
    // floatVal accepts "1e+5" and refuses "1e5".
    EXPECT_FALSE(Str("1e5").floatVal(d));
}

TEST(Str, StaticClassifiers)
{
    EXPECT_TRUE(Str::IsWhiteSpace(' '));
    EXPECT_TRUE(Str::IsWhiteSpace('\t'));
    EXPECT_FALSE(Str::IsWhiteSpace('a'));
    EXPECT_TRUE(Str::IsDigit('7'));
    EXPECT_TRUE(Str::IsHexDigit('F'));
    EXPECT_TRUE(Str::IsAlphabetic('q'));
    EXPECT_TRUE(Str::IsAlphanumeric('3'));
    EXPECT_TRUE(Str::IsUpper('Q'));
    EXPECT_TRUE(Str::IsLower('q'));
    // IsASCII holds up to 127 and fails from 128.
    EXPECT_TRUE(Str::IsASCII(127));
    EXPECT_FALSE(Str::IsASCII(128));
}

TEST(Str, IsMatch)
{
    struct {
        const char* pattern;
        const char* text;
        bool match;
    } rows[] = {
        {"a*c", "abc", true},         {"a*c", "ac", true},      {"a*c", "abd", false},
        {"*b*", "abc", true},         {"**", "anything", true}, {"**", "", true},
        {"abc", "abc", true},         {"abc", "abcd", false},   {"a*a", "a", false},
        {"a**b*c", "aXbYc", true},    {"ab*ba", "aba", false},  {"*.txt", "x.txt", true},
        {"*.txt", "x.txt.gz", false}, {"job*", "jo", false},
    };
    // '*' matches any run of characters, the empty one included, other characters match only
    // themselves, and the pattern must cover the whole text: "a*a" needs two a's, and in "ab*ba"
    // the "ab" and "ba" cannot share the middle b of "aba".
    for (const auto& r : rows)
        EXPECT_EQ(Str(r.text).isMatch(Str(r.pattern)), r.match) << r.pattern << " " << r.text;
}

TEST(Str, QuoteRoundTrip)
{
    struct {
        const char* text;
        char q;
        const char* quoted;
    } rows[] = {
        {"a\"b", '"', "\"a\\\"b\""},   {"a\\b", '"', "\"a\\\\b\""}, {"it's", '\'', "'it\\'s'"},
        {"\\\"", '"', "\"\\\\\\\"\""}, {"", '"', "\"\""},
    };
    // enquote wraps the text in q and puts a backslash before each q and each backslash inside, so
    // a"b becomes "a\"b"; dequote undoes both steps and restores the text.
    for (const auto& r : rows) {
        Str s(r.text);
        EXPECT_TRUE(s.enquote(r.q));
        EXPECT_STREQ(s.ptr(), r.quoted);
        EXPECT_TRUE(s.dequote());
        EXPECT_STREQ(s.ptr(), r.text);
    }
    Str s("abc");
    // An 'x' quote is refused and the text stays as it was; dequote refuses text that does not
    // start and end with the same quote.
    EXPECT_FALSE(s.enquote('x'));
    EXPECT_STREQ(s.ptr(), "abc");
    EXPECT_FALSE(s.dequote());
    Str mixed("\"abc'");
    EXPECT_FALSE(mixed.dequote());
}

TEST(Str, FindAndReplace)
{
    Str s("aXbXc"), out("old");
    // findAndReplace writes into out, dropping its earlier "old", and replaces each "X" with "YY".
    EXPECT_TRUE(s.findAndReplace(out, "X", "YY"));
    EXPECT_STREQ(out.ptr(), "aYYbYYc");
    // An empty search text copies the string into out unchanged.
    EXPECT_TRUE(s.findAndReplace(out, "", "YY"));
    EXPECT_STREQ(out.ptr(), "aXbXc");
    EXPECT_TRUE(s.findAndReplace(s, "X", ""));
    EXPECT_STREQ(s.ptr(), "abc") << "out may be the string itself";
}

TEST(Str, Split)
{
    struct {
        const char* text;
        int max;
        Pieces want;
    } rows[] = {
        {"a,,b", -1, {"a", "", "b"}},
        {"", -1, {}},
        {"a,b,c", 2, {"a", "b"}},
        {"a,", -1, {"a", ""}},
        {",", -1, {"", ""}},
        {"abc", 1, {"abc"}},
        {"a,b", 0, {}},
    };
    for (const auto& r : rows) {
        SimpleList<Str> list;
        // split returns the number of pieces: empty fields between, before and after commas are
        // kept, empty text gives none, and max caps the pieces, with -1 meaning no cap and 0
        // giving none.
        EXPECT_EQ(Str(r.text).split(',', list, r.max), static_cast<int>(r.want.size())) << r.text;
        EXPECT_EQ(items(list), r.want) << r.text;

        Str array[4];
        // The array overload must give the same pieces; four slots hold the most any row returns.
        int n = Str(r.text).split(',', r.max, array);
        ASSERT_EQ(n, static_cast<int>(r.want.size()));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(std::string(array[i].ptr()), r.want[i]);
    }
}

TEST(Str, Extract)
{
    const unsigned short blankTab[] = {' ', '\t', 0};
    const unsigned short none[] = {0};
    struct {
        const char* text;
        const unsigned short* delims;
        int max;
        Pieces want;
    } rows[] = {
        {"  one\t two  three", blankTab, -1, {"one", "two", "three"}},
        {"one two three", blankTab, 2, {"one", "two"}},
        {"one two", blankTab, 0, {}},
        {"one two", none, -1, {}},
        {"   ", blankTab, -1, {}},
        {"solo", blankTab, 1, {"solo"}},
    };
    for (const auto& r : rows) {
        SimpleList<Str> list;
        // extract treats a run of delimiters as one and ignores leading and trailing ones, so no
        // piece is empty; the delimiter set is a 0-terminated unsigned short array, and an empty
        // set yields nothing.
        EXPECT_EQ(Str(r.text).extract(r.delims, list, r.max), static_cast<int>(r.want.size()))
            << r.text;
        EXPECT_EQ(items(list), r.want) << r.text;
        Str array[4];
        EXPECT_EQ(Str(r.text).extract(r.delims, r.max, array), static_cast<int>(r.want.size()));
    }
}

TEST(Str, ExtractAndRetain)
{
    const unsigned short comma[] = {',', 0};
    Str s(",,a,b"), out;
    // extractAndRetain skips leading commas, puts the first piece in out and keeps the rest from
    // the comma after it; the result falls with the pieces left, 2 for ",,a,b" and 1 for ",b".
    EXPECT_EQ(s.extractAndRetain(comma, out), 2);
    EXPECT_STREQ(out.ptr(), "a");
    EXPECT_STREQ(s.ptr(), ",b");
    EXPECT_EQ(s.extractAndRetain(comma, out), 1);
    EXPECT_STREQ(out.ptr(), "b");
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.extractAndRetain(comma, out), 0);
    Str commas(",,,");
    // A text of commas only gives 0 and leaves out empty.
    EXPECT_EQ(commas.extractAndRetain(comma, out), 0);
    EXPECT_TRUE(out.isEmpty());
}

TEST(Str, Tokenize)
{
    struct {
        const char* text;
        Pieces want;
    } rows[] = {
        {"one \"two three\" four", {"one", "\"two three\"", "four"}},
        {"  a\t'b c'd  ", {"a", "'b c'd"}},
        {"\"a \\\" b\" c", {"\"a \\\" b\"", "c"}},
        {"'open ended", {"'open ended"}},
        {"", {}},
    };
    for (const auto& r : rows) {
        SimpleList<Str> list;
        // Tokens are split on blanks and tabs; a quoted run stays one token with its quotes, an
        // escaped quote does not end it, text joined to a closing quote stays in that token, and
        // an unclosed quote runs to the end.
        EXPECT_TRUE(Str(r.text).tokenize(list));
        EXPECT_EQ(items(list), r.want) << r.text;
    }
}

TEST(Str, AppendDelimitedStr)
{
    struct {
        const char* src;
        unsigned char keep;
        bool ok;
        const char* out;
        int pos;
    } rows[] = {
        {"\"abc\" rest", 0, true, "abc", 4},
        {"\"a\\\"b\"", 0, true, "a\"b", 5},
        {"\"a\\\\\" x", 0, true, "a\\", 4},
        {"\"a\\\\\" x", 1, true, "a\\\\", 4},
        {"\"unterminated", 0, false, "unterminated", 0},
    };
    for (const auto& r : rows) {
        Str out("pre:");
        int pos = 0;
        // AppendDelimitedStr reads the '"'-delimited string starting at pos and appends its inside
        // to out after "pre:", then sets pos to the closing quote: 4 in "\"abc\" rest". With keep
        // 0 escaping backslashes are dropped, with 1 they are kept; an unterminated string returns
        // false after appending what it read.
        EXPECT_EQ(Str::AppendDelimitedStr(Str(r.src), pos, '"', out, r.keep), r.ok) << r.src;
        EXPECT_EQ(std::string(out.ptr()), std::string("pre:") + r.out) << r.src;
        if (r.ok) {
            EXPECT_EQ(pos, r.pos) << r.src;
        }
    }
}

TEST(Str, ShowPosition)
{
    Str out("x");
    // out is replaced by a newline, the text, a newline, spaces up to the position and a caret;
    // tabs and newlines print as spaces, a position past the end marks the last character, so 9 in
    // a 5-character text gets 4 spaces, and a negative position gives an empty result.
    Str("abc").showPosition(out, 2);
    EXPECT_STREQ(out.ptr(), "\nabc\n  ^");
    Str("a\tb\nc").showPosition(out, 9);
    EXPECT_STREQ(out.ptr(), "\na b c\n    ^") << "beyond the end marks the last";
    Str("abc").showPosition(out, -1);
    EXPECT_STREQ(out.ptr(), "");

    std::string text;
    for (int i = 0; i < 100; ++i)
        text += static_cast<char>('a' + i % 26);
    Str("").showPosition(out, 0);
    EXPECT_STREQ(out.ptr(), "\n\n^");
    // Long text shows a 40-character window: at position 60 it starts at 41, so the caret follows
    // 19 spaces; past the end it shows the last 40 characters from 60 with the caret after 39
    // spaces.
    Str(text.c_str()).showPosition(out, 60);
    std::string shown(out.ptr());
    EXPECT_EQ(shown, "\n" + text.substr(41, 40) + "\n" + std::string(19, ' ') + "^");
    Str(text.c_str()).showPosition(out, 200);
    EXPECT_EQ(std::string(out.ptr()), "\n" + text.substr(60) + "\n" + std::string(39, ' ') + "^");
}

TEST(Str, GetLineAndWordReader)
{
    // getLine ends a line only at '\n', so the '\r' stays, reads the 150-byte line whole, returns
    // the final line without a newline, and then returns false with s emptied.
    std::istringstream is(std::string("first line\r\n") + std::string(150, 'z') + "\nlast");
    Str s;
    EXPECT_TRUE(s.getLine(is));
    EXPECT_STREQ(s.ptr(), "first line\r");
    EXPECT_TRUE(s.getLine(is));
    EXPECT_EQ(std::string(s.ptr()), std::string(150, 'z'));
    EXPECT_TRUE(s.getLine(is));
    EXPECT_STREQ(s.ptr(), "last");
    EXPECT_FALSE(s.getLine(is));
    EXPECT_TRUE(s.isEmpty());

    std::istringstream words("  alpha\tbeta\n" + std::string(100, 'w'));
    Pieces got;
    // operator>> skips blanks, tabs and newlines and reads each word whole, the 100-character one
    // included.
    for (Str w; words >> w;)
        got.emplace_back(w.ptr());
    EXPECT_EQ(got, (Pieces{"alpha", "beta", std::string(100, 'w')}));
}

TEST(Str, StreamTextFormThroughTheDelegate)
{
    Str s("hello");
    s.numSyms();
    std::stringstream ss;
    // outstd writes the text form and instd reads it back over "x", both with delegates in place.
    s.outstd(ss);
    Str back("x");
    back.numSyms();
    back.instd(ss);
    EXPECT_STREQ(back.ptr(), "hello");
}

TEST(Str, CStringHelpers)
{
    char hay[] = "abcabc";
    EXPECT_EQ(Str::strnstr(hay, "ca", 6), hay + 2);
    // strnstr searches only the first n bytes and the whole needle must fit in them: "ca" starts
    // at index 2 and needs n of at least 4.
    EXPECT_EQ(Str::strnstr(hay, "ca", 3), nullptr) << "the needle must fit in n";
    EXPECT_EQ(Str::strnstr(hay, "x", 6), nullptr);
    EXPECT_EQ(Str::strnchr(hay, 'c', 6), hay + 2);
    EXPECT_EQ(Str::strnchr(hay, 'c', 2), nullptr);

    unsigned short sym = 1;
    int n = -1;
    // The first character of "A" is one byte; an empty string gives symbol 0 with 0 bytes and
    // still succeeds, while null is refused.
    EXPECT_TRUE(Str::GetWcharAndNumBytesFromString(sym, n, "A"));
    EXPECT_EQ(sym, 'A');
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(Str::GetWcharAndNumBytesFromString(sym, n, ""));
    EXPECT_EQ(sym, 0);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(Str::GetWcharAndNumBytesFromString(sym, n, nullptr));
}

TEST(Str, MultibyteCharacterOfTheLibraryCodePage)
{
    // Under C.UTF-8 the first character takes 2 bytes and yields the symbol checked, and an
    // incomplete sequence is refused; the locale is set back to "C" for the tests that follow.
    ASSERT_TRUE(RuntimeLocale::set("C.UTF-8"));
    unsigned short sym = 0;
    int n = 0;
    EXPECT_TRUE(Str::GetWcharAndNumBytesFromString(sym, n, "\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(sym, 0xE9);
    EXPECT_EQ(n, 2);
    EXPECT_FALSE(Str::GetWcharAndNumBytesFromString(sym, n, "\xC3("));
    RuntimeLocale::set("C");
}

bool formatV(Str& out, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    bool ok = Str::Format(ap, out, fmt);
    // The list was copied: it still yields the first argument.
    const char* first = va_arg(ap, const char*);
    va_end(ap);
    return ok && first != nullptr;
}

TEST(Str, FormatByPosition)
{
    Str out;
    // A position n$ picks the nth argument, so "%2$s%1$s" prints "ba"; "%%" prints one percent
    // sign.
    EXPECT_TRUE(Str::Format(out, "%2$s%1$s", "a", "b"));
    EXPECT_STREQ(out.ptr(), "ba");
    EXPECT_TRUE(Str::Format(out, "%d%%", 5));
    EXPECT_STREQ(out.ptr(), "5%");
    // Flags and widths follow printf: %-4s pads on the right, %3d on the left, and %C prints a
    // character like %c.
    EXPECT_TRUE(Str::Format(out, "[%-4s|%3d|%x|%c%C]", "ab", 7, 255, 'q', 'Q'));
    EXPECT_STREQ(out.ptr(), "[ab  |  7|ff|qQ]");
    EXPECT_TRUE(Str::Format(out, "%e %.2f %ld", 1234567.0, 2.5, 9));
    EXPECT_STREQ(out.ptr(), "1.234567e+006 2.50 9");
    EXPECT_TRUE(Str::Format(out, "%1$s-%1$s", "x"));
    EXPECT_STREQ(out.ptr(), "x-x");
    EXPECT_TRUE(formatV(out, "<%s>", "v"));
    EXPECT_STREQ(out.ptr(), "<v>");

    int local = 0;
    // The %p argument must be read at pointer width, or the following %s would take the wrong
    // argument and "|after" would be missing.
    EXPECT_TRUE(Str::Format(out, "%p|%s", static_cast<void*>(&local), "after"));
    EXPECT_NE(std::string(out.ptr()).find("|after"), std::string::npos)
        << "a pointer is read at its own width";
}

TEST(Str, FormatRefusals)
{
    const char* bad[] = {
        "%g",                   // not a known conversion
        "abc%",                 // percent sign at the end
        "%5",                   // ends inside a conversion
        "%2$s",                 // position beyond the number of conversions
        "%2$s%2$s",             // position 1 named by nothing: its type is unknown
        "%0$s",                 // no position 0
        "%1$s%1$d",             // one argument, two types
        "%lllllllllld",         // conversion too long
        "%\303d",               // not ASCII
        "%s%s%s%s%s%s%s%s%s%s", // more than nine conversions
    };
    for (const char* fmt : bad) {
        Str out;
        // Ten arguments are always passed, so a shortage of arguments never decides the refusal;
        // each format must return false on its own fault.
        EXPECT_FALSE(Str::Format(out, fmt, "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"))
            << fmt;
    }
}

} // namespace
