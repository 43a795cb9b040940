/*
 * Exercises NlsString through objects built by NlsString::Create in the default locale, where each
 * byte is one symbol. Each test builds strings with the make helper, owned by a unique_ptr, then
 * checks one group of operations: indexing and search, classifiers, substrings and tokens,
 * in-place edits, truncation, comparison, case mapping, appends, number parsing and the stream
 * form. Searches report absence as -2, and indexes outside the text read as 0. The expected values
 * pin down observable behaviour, such as sign-extended high bytes and a byte cap on truncation.
 */
#include "NlsString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace
{

using Nls = std::unique_ptr<NlsString>;

// Wraps Create so each test owns the result; every string made here gets the same 32 and -1
// arguments.
Nls make(const char* text)
{
    return Nls(NlsString::Create(text, 32, -1));
}
// Lets tests pass a built std::string; the c_str pointer only has to live for the Create call.
Nls make(const std::string& text)
{
    return make(text.c_str());
}

TEST(NlsString, CreateGivesTheEightBitClassInTheDefaultLocale)
{
    Nls s = make("abc");
    ASSERT_NE(s, nullptr);
    // In the default locale Create gives the eight-bit class.
    EXPECT_EQ(s->getClassID(), NlsString::NlsStringClass);
    EXPECT_EQ(s->numSyms(), 3);
    Nls copy(s->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(*copy == *s);
    EXPECT_GT(s->numBytesAllocated(), 0) << "counts the object itself";
}

TEST(NlsString, SymbolsAreSignExtendedBytes)
{
    // A byte above 0x7F reads back sign-extended into 16 bits, so 0xE9 becomes 0xFFE9.
    Nls s = make("a\xE9z");
    EXPECT_EQ((*s)[1], 0xFFE9);
    EXPECT_EQ((*s)[0], 'a');
    // Index 3 equals numSyms and -1 comes before the start; both read as 0 rather than failing.
    EXPECT_EQ((*s)[3], 0) << "outside";
    EXPECT_EQ((*s)[-1], 0);
    EXPECT_EQ(s->forwardSearch(0xFFE9, 0), 1);
    // The search finds the byte from either the widened 0xFFE9 or the plain 0x00E9, so callers
    // need not sign-extend the key.
    EXPECT_EQ(s->forwardSearch(0x00E9, 0), 1);
    EXPECT_EQ(s->reverseSearch(0xE9), 1);
}

TEST(NlsString, Searches)
{
    Nls s = make("a,b,c"), empty = make(""), bc = make("b,c"), set = make(",;");
    // -2 is the not-found value for every search form here, on an empty string and for
    // out-of-range starts too.
    EXPECT_EQ(empty->forwardSearch(',', 0), -2);
    EXPECT_EQ(s->forwardSearch(',', 0), 1);
    EXPECT_EQ(s->forwardSearch(',', 2), 3);
    EXPECT_EQ(s->forwardSearch('x', 0), -2);
    EXPECT_EQ(s->forwardSearch(',', 5), -2) << "start past the end";
    EXPECT_EQ(s->forwardSearch(',', -1), -2);
    // Without a start reverseSearch scans from the end; from index 2 backwards it finds the comma
    // at 1.
    EXPECT_EQ(s->reverseSearch(','), 3);
    EXPECT_EQ(s->reverseSearch(',', 2), 1);
    EXPECT_EQ(empty->reverseSearch(','), -2);
    // A substring search returns the index where bc begins; starting at 3 is past that match, so
    // -2.
    EXPECT_EQ(s->forwardSearch(*bc, 0), 2);
    EXPECT_EQ(s->forwardSearch(*bc, 3), -2);
    // whereIsFirstSymFrom finds the first symbol that is in the set, and spanOfSymsTakenFrom
    // counts the leading run of set members: ",,;" gives 3 before the x.
    EXPECT_EQ(s->whereIsFirstSymFrom(*set), 1);
    EXPECT_EQ(make("abc")->whereIsFirstSymFrom(*set), -2);
    EXPECT_EQ(make(",,;x")->spanOfSymsTakenFrom(*set), 3);
}

TEST(NlsString, Classifiers)
{
    // Each row gives the text and then the expected answer of each classifier, in the order they
    // are checked.
    struct {
        const char* text;
        bool white, digits, hex, ascii, alnum, alpha;
    } rows[] = {
        {"", false, false, false, false, false, false},
        {"abc", false, false, true, true, true, true},
        {"ab1", false, false, true, true, true, false},
        {"0123", false, true, true, true, true, false},
        {" \t\n", true, false, false, true, false, false},
        {"\xE9", false, false, false, false, false, false},
    };
    // The empty row shows every classifier answers false on empty text, and the high-byte row
    // shows such a byte is not ASCII and falls in no class; "abc" counts as hex digits.
    for (const auto& r : rows) {
        Nls s = make(r.text);
        EXPECT_EQ(s->isWhiteSpace(), r.white) << r.text;
        EXPECT_EQ(s->isDigits(), r.digits) << r.text;
        EXPECT_EQ(s->isHexDigits(), r.hex) << r.text;
        EXPECT_EQ(s->isASCII(), r.ascii) << r.text;
        EXPECT_EQ(s->isAlphanumeric(), r.alnum) << r.text;
        EXPECT_EQ(s->isAlphabetic(), r.alpha) << r.text;
    }
}

TEST(NlsString, SubStringPrefixSuffix)
{
    Nls s = make("abc"), out = make("junk");
    // A length past the end is clipped: from index 1, asking for 10 gives the two symbols that
    // remain.
    EXPECT_TRUE(s->subString(*out, 1, 10));
    EXPECT_STREQ(out->ptr(), "bc");
    EXPECT_FALSE(s->subString(*out, 1, 0));
    EXPECT_STREQ(out->ptr(), "") << "emptied on failure";
    // Start 3 equals the length and fails.
    EXPECT_FALSE(s->subString(*out, 3, 1));
    // Without a length the substring runs to the end.
    EXPECT_TRUE(s->subString(*out, 2));
    EXPECT_STREQ(out->ptr(), "c");

    Nls kv = make("key,value");
    // prefix takes the text before the separator and suffix the text after it; with no separator
    // both fail.
    EXPECT_TRUE(kv->prefix(*out, ','));
    EXPECT_STREQ(out->ptr(), "key");
    EXPECT_TRUE(kv->suffix(*out, ','));
    EXPECT_STREQ(out->ptr(), "value");
    Nls plain = make("keyvalue");
    EXPECT_FALSE(plain->prefix(*out, ','));
    EXPECT_FALSE(plain->suffix(*out, ','));
}

TEST(NlsString, SubStringIntoItself)
{
    Nls s = make("abcdef");
    // Source and destination may be the same object.
    EXPECT_TRUE(s->subString(*s, 0, 3));
    EXPECT_STREQ(s->ptr(), "abc");
    EXPECT_TRUE(s->subString(*s, 0, 10)) << "cutting to more than there is";
    EXPECT_STREQ(s->ptr(), "abc");
    // retainFrom keeps the symbols from the index on; an index past the end fails and leaves the
    // text as it was.
    EXPECT_TRUE(s->retainFrom(1));
    EXPECT_STREQ(s->ptr(), "bc");
    EXPECT_FALSE(s->retainFrom(5));
    EXPECT_STREQ(s->ptr(), "bc");
}

TEST(NlsString, NonWhiteSpaceAndTokens)
{
    Nls s = make("abc def"), out = make("");
    // last receives the index of the final symbol taken: 2 for abc, 5 for abcde.
    int last = -1;
    EXPECT_TRUE(s->getToken(*out, 0, 3, last));
    EXPECT_STREQ(out->ptr(), "abc");
    EXPECT_EQ(last, 2);
    // A token must fill the whole requested count; a space inside the range gives an empty result,
    // yet the call still returns true.
    EXPECT_TRUE(s->getToken(*out, 0, 5, last));
    EXPECT_STREQ(out->ptr(), "") << "white space ended the token short of 5";
    // getNonWhiteSpaceSyms skips the space, collecting five non-space symbols from index 0 and
    // reporting 5 as the last index.
    EXPECT_TRUE(s->getNonWhiteSpaceSyms(*out, 0, 5, last));
    EXPECT_STREQ(out->ptr(), "abcde");
    EXPECT_EQ(last, 5);
    // Start 4 with length 4 runs past the seven symbols, and a negative start also fails.
    EXPECT_FALSE(s->getToken(*out, 4, 4, last)) << "range past the end";
    EXPECT_FALSE(s->getToken(*out, -1, 2, last));
}

TEST(NlsString, CopyNValidBytes)
{
    char buf[8];
    Nls s = make("abcdef");
    // Filling with 'x' first makes a missing terminator visible.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(s->copyNValidBytesToBuffer(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 4), "abcx") << "no terminator when n bytes were copied";
    // With room to spare all six bytes are copied and a terminator follows, so buf reads as a C
    // string.
    EXPECT_EQ(s->copyNValidBytesToBuffer(buf, 8), 6);
    EXPECT_STREQ(buf, "abcdef");
    // A null buffer, a zero size or an empty source copies nothing; the empty source still leaves
    // buf reading as an empty string.
    EXPECT_EQ(s->copyNValidBytesToBuffer(nullptr, 8), 0);
    EXPECT_EQ(s->copyNValidBytesToBuffer(buf, 0), 0);
    EXPECT_EQ(make("")->copyNValidBytesToBuffer(buf, 8), 0);
    EXPECT_STREQ(buf, "");
}

TEST(NlsString, EditingSymbols)
{
    Nls s = make("ab");
    // The first argument of addSyms picks the side: 2 pads both ends, 0 the front, 1 the back,
    // with the count applied per side; stripSyms uses the same codes.
    EXPECT_TRUE(s->addSyms(2, '*', 2));
    EXPECT_STREQ(s->ptr(), "**ab**");
    EXPECT_TRUE(s->stripSyms(2, '*'));
    EXPECT_STREQ(s->ptr(), "ab");
    EXPECT_TRUE(s->addSyms(0, '-', 1));
    EXPECT_TRUE(s->addSyms(1, '+', 3));
    EXPECT_STREQ(s->ptr(), "-ab+++");
    EXPECT_FALSE(s->addSyms(0, '-', -3)) << "a negative count moves nothing";
    EXPECT_STREQ(s->ptr(), "-ab+++");
    EXPECT_TRUE(s->stripSyms(1, '+'));
    EXPECT_STREQ(s->ptr(), "-ab");

    Nls stars = make("***");
    EXPECT_TRUE(stars->stripSyms(0, '*'));
    EXPECT_STREQ(stars->ptr(), "") << "stripping everything leaves the empty text";

    // replaceSym writes only inside the text; index 3 equals the length and fails.
    EXPECT_TRUE(s->replaceSym(0, '='));
    EXPECT_FALSE(s->replaceSym(3, '='));
    EXPECT_STREQ(s->ptr(), "=ab");
    // After the 0 is written, numBytes counts only the byte before it.
    EXPECT_TRUE(s->replaceSym(1, 0));
    EXPECT_EQ(s->numBytes(), 1) << "a NUL ends the text";

    Nls p = make("x");
    // push appends at the end and pop removes from the end, returning the symbol; error stays 0
    // even when popping an empty string returns 0.
    EXPECT_TRUE(p->push(0xFFE9));
    unsigned char error = 9;
    EXPECT_EQ(p->pop(error), 0xFFE9);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(p->pop(error), 'x');
    EXPECT_EQ(p->pop(error), 0) << "empty";
    EXPECT_EQ(error, 0);
}

TEST(NlsString, AddSymsGrowsPastTheInlineStore)
{
    // The result, 40 symbols, has to grow beyond the store the string started with.
    Nls s = make(std::string(30, 'a'));
    EXPECT_TRUE(s->addSyms(2, '*', 5));
    EXPECT_EQ(std::string(s->ptr()), "*****" + std::string(30, 'a') + "*****");
}

TEST(NlsString, TruncateNeverSplitsADoubleByteCharacterAtTheCap)
{
    // A 5000-symbol cut of 6000 bytes stops at 4095 bytes, the cap this truncation obeys.
    Nls s = make(std::string(6000, 'a'));
    EXPECT_TRUE(s->truncateFrom(5000));
    EXPECT_EQ(s->numBytes(), 4095);

    std::string sjis(6000, 'a');
    // With a lead byte at index 4094, keeping 4095 bytes would end on half a character, so the cut
    // moves back to 4094.
    sjis[4094] = '\x82';
    Nls lead = make(sjis);
    EXPECT_TRUE(lead->truncateFrom(5000));
    EXPECT_EQ(lead->numBytes(), 4094);

    Nls shortOne = make("abcdef");
    EXPECT_TRUE(shortOne->truncateFrom(2));
    EXPECT_STREQ(shortOne->ptr(), "ab");
    // Truncating past the end succeeds and changes nothing.
    EXPECT_TRUE(shortOne->truncateFrom(10));
    EXPECT_STREQ(shortOne->ptr(), "ab");
}

TEST(NlsString, CompareNSymsAndOrder)
{
    Nls s = make("hello world"), w = make("wor"), h = make("help");
    // compareNSyms(other, n, start) compares n symbols of this text from start with the start of
    // other: "wor" matches at index 6.
    EXPECT_EQ(s->compareNSyms(*w, 3, 6), 0);
    EXPECT_EQ(s->compareNSyms(*h, 3, 0), 0);
    // Four symbols compare "hell" with "help", which differ.
    EXPECT_NE(s->compareNSyms(*h, 4, 0), 0);
    EXPECT_EQ(s->compareNSyms(*w, 3, 11), -1) << "start outside";
    EXPECT_EQ(make("ab")->compareNSyms(*make("ab"), 10, 0), 0) << "only the bytes that exist";
    EXPECT_TRUE(*make("b") > *make("a"));
    EXPECT_TRUE(*make("a") < *make("b"));
    EXPECT_FALSE(*make("a") < *make("a"));
}

TEST(NlsString, CaseMapping)
{
    Nls s = make("MiXeD 1");
    // Case mapping works in place and leaves the digit and the space as they were.
    s->toUpper();
    EXPECT_STREQ(s->ptr(), "MIXED 1");
    s->toLower();
    EXPECT_STREQ(s->ptr(), "mixed 1");
}

TEST(NlsString, Appends)
{
    Nls s = make("");
    // The largest unsigned long is appended as -1.
    s->append(static_cast<unsigned long>(4294967295UL));
    *s += ",";
    s->append(12L);
    *s += *make(";");
    s->append(2.5);
    // appendBuffer takes two bytes of "xyz"; the third argument, 2, is the symbol count.
    s->appendBuffer("xyz", 2, 2);
    EXPECT_STREQ(s->ptr(), "-1,12;2.5xy");
}

TEST(NlsString, IntVal)
{
    struct {
        const char* text;
        bool ok;
        int value;
    } rows[] = {
        {" -12 ", true, -12},
        {"+7", true, 7},
        {"12a", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1 2", false, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"99999999999", false, 0},
        {"123456789012", false, 0},
    };
    // Each row is parsed as int and as long; a failed parse stores 0 over the 99 sentinel, and
    // 2147483648 fails for long as well as int.
    for (const auto& r : rows) {
        int v = 99;
        long l = 99;
        EXPECT_EQ(make(r.text)->intVal(v), r.ok) << r.text;
        EXPECT_EQ(v, r.value) << r.text;
        EXPECT_EQ(make(r.text)->intVal(l), r.ok) << r.text;
        EXPECT_EQ(l, r.value) << r.text;
    }
    unsigned long u = 0;
    // The unsigned form accepts up to 4294967295; one more, or a minus sign, fails, and u ends at
    // 0.
    EXPECT_TRUE(make("4294967295")->intVal(u));
    EXPECT_EQ(u, 4294967295UL);
    EXPECT_FALSE(make("4294967296")->intVal(u));
    EXPECT_FALSE(make("-5")->intVal(u)) << "no negative unsigned";
    EXPECT_EQ(u, 0UL);
}

TEST(NlsString, FloatVal)
{
    struct {
        const char* text;
        bool ok;
        double value;
    } rows[] = {
        {"1.5", true, 1.5},  {"1e+5", true, 1e5}, {"1e5", false, 0},          {"1.", true, 1.0},
        {"1.2.3", false, 0}, {"1e", false, 0},    {"-2.5E-2 ", true, -0.025}, {"  .5", true, 0.5},
        {"1e+", false, 0},   {"+", false, 0},     {"e+5", false, 0},          {".", false, 0},
        {"", false, 0},      {"1.5x", false, 0},
    };
    // The rows fix the accepted form: the exponent needs its sign (1e+5 passes, 1e5 fails), a
    // leading or trailing dot beside digits is fine, blanks around the number are allowed, and a
    // failure stores 0.
    for (const auto& r : rows) {
        double d = 99;
        EXPECT_EQ(make(r.text)->floatVal(d), r.ok) << r.text;
        EXPECT_DOUBLE_EQ(d, r.value) << r.text;
    }
    float f = 0;
    EXPECT_TRUE(make("0.25")->floatVal(f));
    EXPECT_FLOAT_EQ(f, 0.25f);
    // The same 16-byte text is accepted for long double.
    EXPECT_FALSE(make("1.00000000000000")->floatVal(f)) << "more than 14 bytes";
    long double ld = 0;
    EXPECT_TRUE(make("1.00000000000000")->floatVal(ld));
}

TEST(NlsString, ReadsTheStreamForm)
{
    // The stream form is a byte count, a space, then the bytes; instd replaces the old text and
    // outstd writes the same form back.
    std::istringstream is("5 hello");
    Nls s = make("x");
    s->instd(is);
    EXPECT_STREQ(s->ptr(), "hello");
    std::ostringstream os;
    s->outstd(os);
    EXPECT_EQ(os.str(), "5 hello");
}

} // namespace
