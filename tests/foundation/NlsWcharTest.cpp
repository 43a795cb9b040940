/*
 * Runs NlsString under the C.UTF-8 locale, where Create gives the wide class, which keeps a byte
 * form and a symbol form of the same text. The fixture sets the locale before each test and
 * restores C afterwards, so every expectation assumes multibyte characters. Tests cover symbol
 * counting over multibyte bytes, Str delegating to the wide class, appends that split a character,
 * invalid bytes that must come back unchanged after each operation that rebuilds the bytes,
 * refused symbol values, length and reset handling, the room passed on by copy and assignment,
 * comparison with the eight-bit class, and the stream and number paths.
 */
#include "NlsWchar.h"

#include "RuntimeLocale.h"
#include "SimpleList.h"
#include "Str.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace
{

using Nls = std::unique_ptr<NlsString>;

// "äöü": three two-byte characters.
const char* const Umlauts = "\xC3\xA4\xC3\xB6\xC3\xBC";

class NlsWcharTest : public ::testing::Test
{
protected:
    // ASSERT in SetUp stops the test if the locale cannot be set.
    void SetUp() override { ASSERT_TRUE(RuntimeLocale::set("C.UTF-8")); }
    void TearDown() override { RuntimeLocale::set("C"); }

    static Nls make(const char* text) { return Nls(NlsString::Create(text, 32, -1)); }
    // Reads numBytes bytes instead of stopping at a NUL, so invalid bytes compare exactly.
    static std::string bytes(const NlsString& s) { return std::string(s.ptr(), s.numBytes()); }
};

TEST_F(NlsWcharTest, MultibyteLocaleGivesWideSymbols)
{
    Nls s = make(Umlauts);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getClassID(), NlsString::NlsWcharClass);
    // Six bytes give three symbols; index 3 is outside and reads 0.
    EXPECT_EQ(s->numSyms(), 3);
    EXPECT_EQ(s->numBytes(), 6);
    EXPECT_EQ((*s)[1], 0xF6);
    EXPECT_EQ((*s)[3], 0);
    EXPECT_EQ(s->forwardSearch(0xFC, 0), 2);

    // Here truncateFrom counts symbols, cutting after two whole characters, four bytes.
    EXPECT_TRUE(s->truncateFrom(2));
    EXPECT_EQ(s->numSyms(), 2);
    EXPECT_EQ(bytes(*s), "\xC3\xA4\xC3\xB6");

    Nls copy(s->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getClassID(), NlsString::NlsWcharClass);
    EXPECT_TRUE(*copy == *s);
    copy->push('x');
    EXPECT_EQ(s->numSyms(), 2) << "a copy owns arrays of its own";
}

TEST_F(NlsWcharTest, StrUsesTheWideDelegate)
{
    // Str takes the same wide path, so its counts and cuts are in characters.
    Str s(Umlauts);
    EXPECT_EQ(s.numSyms(), 3);
    EXPECT_EQ(s.numBytes(), 6);
    EXPECT_TRUE(s.truncateFrom(2));
    EXPECT_EQ(s.numBytes(), 4);
    EXPECT_STREQ(s.ptr(), "\xC3\xA4\xC3\xB6");

    Str text("a\xC3\xA4-b\xC3\xA4-c");
    Str out;
    // Replacing a two-byte character with two of them shifts the byte offsets; both occurrences
    // are replaced.
    EXPECT_TRUE(text.findAndReplace(out, "\xC3\xA4", "\xC3\xB6\xC3\xB6"));
    EXPECT_STREQ(out.ptr(), "a\xC3\xB6\xC3\xB6-b\xC3\xB6\xC3\xB6-c");
    // The * in isMatch spans any run of symbols; the second pattern fails because the text does
    // not end in the last character.
    EXPECT_TRUE(Str("\xC3\xA4xyz\xC3\xB6").isMatch("\xC3\xA4*\xC3\xB6"));
    EXPECT_FALSE(Str("\xC3\xA4xyz").isMatch("*\xC3\xB6"));

    Str upper("\xC3\xA4"
              "bc");
    // Upper-casing maps the multibyte character as well as the ASCII letters.
    upper.toUpper();
    EXPECT_STREQ(upper.ptr(), "\xC3\x84"
                              "BC");

    SimpleList<Str> parts;
    // split with -1 finds both parts around the multibyte characters, and intVal rejects a
    // multibyte character after the digits.
    EXPECT_EQ(Str("\xC3\xA4,\xC3\xB6").split(',', parts, -1), 2);
    int n = 0;
    EXPECT_TRUE(Str(" -12 ").intVal(n));
    EXPECT_EQ(n, -12);
    EXPECT_FALSE(Str("1\xC3\xA4").intVal(n));
}

TEST_F(NlsWcharTest, AppendConvertsOnlyTheBytesAppended)
{
    Nls s = make("");
    // Two of the six bytes form one complete character.
    EXPECT_TRUE(s->appendCharArray(Umlauts, 2));
    EXPECT_EQ(s->numSyms(), 1);
    EXPECT_EQ(s->numBytes(), 2);

    // A character split over two appends is one symbol once complete.
    EXPECT_TRUE(s->appendCharArray("\xC3", 1));
    // Until the rest of the character arrives, the lone byte counts as a symbol of its own.
    EXPECT_EQ(s->numSyms(), 2);
    EXPECT_TRUE(s->appendCharArray("\xB6z", -1));
    EXPECT_EQ(s->numSyms(), 3);
    EXPECT_EQ((*s)[1], 0xF6);
    EXPECT_EQ(bytes(*s), "\xC3\xA4\xC3\xB6z");

    // Two plain bytes add two symbols, whatever count is passed.
    EXPECT_TRUE(s->appendBuffer("abc", 2, 40));
    EXPECT_EQ(s->numSyms(), 5) << "the symbol count given by the caller is not trusted";
}

// A byte that starts no character (or a character beyond 16 bits) is one symbol that reads
// as the widened byte and goes back into the text as that same byte after any rebuild.
TEST_F(NlsWcharTest, InvalidBytesSurviveEveryRebuild)
{
    const std::string text = "a\xE9z\xF0\x9F\x98\x80q";
    // Each case applies one operation that rebuilds the byte form, with the exact bytes expected
    // afterwards.
    struct Case {
        const char* name;
        std::function<bool(NlsString&, NlsString& out)> op;
        std::string expected;
    };
    // replaceSym writes a valid symbol as its two-byte encoding, while the invalid bytes next to
    // it stay single.
    const Case cases[] = {
        {"subString", [](NlsString& s, NlsString& out) { return s.subString(out, 1, 6); },
         "\xE9z\xF0\x9F\x98\x80"},
        {"retainFrom", [](NlsString& s, NlsString&) { return s.retainFrom(1); },
         "\xE9z\xF0\x9F\x98\x80q"},
        {"toUpper",
         [](NlsString& s, NlsString&) {
             s.toUpper();
             return true;
         },
         "A\xE9Z\xF0\x9F\x98\x80Q"},
        {"replaceSym", [](NlsString& s, NlsString&) { return s.replaceSym(0, 0xE4); },
         "\xC3\xA4\xE9z\xF0\x9F\x98\x80q"},
        {"push", [](NlsString& s, NlsString&) { return s.push('!'); }, "a\xE9z\xF0\x9F\x98\x80q!"},
        {"addSyms", [](NlsString& s, NlsString&) { return s.addSyms(2, '*', 1); },
         "*a\xE9z\xF0\x9F\x98\x80q*"},
        {"stripSyms", [](NlsString& s, NlsString&) { return s.stripSyms(1, 'q'); },
         "a\xE9z\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nls s = make(text.c_str());
        Nls out = make("");
        // Eight symbols: the invalid byte and each of the four bytes of the long character count
        // one apiece.
        ASSERT_EQ(s->numSyms(), 8);
        EXPECT_EQ((*s)[1], 0xFFE9);
        EXPECT_EQ((*s)[3], 0xFFF0);
        EXPECT_TRUE(c.op(*s, *out));
        // Operations that write into out fill it; the others leave it empty and change s, so
        // whichever holds the text is checked.
        NlsString& result = out->isEmpty() ? *s : *out;
        EXPECT_EQ(bytes(result), c.expected);
    }

    // A lone invalid byte pops as its widened value with no error, leaving the text empty.
    Nls s = make("\xE9");
    unsigned char error = 1;
    EXPECT_EQ(s->pop(error), 0xFFE9);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(s->isEmpty());
}

TEST_F(NlsWcharTest, UnrepresentableSymbolsAreRefused)
{
    Nls s = make(Umlauts);
    // Each refused push, replace or pad returns false and leaves both forms untouched.
    EXPECT_FALSE(s->push(0xD800));
    EXPECT_FALSE(s->push(0xDC41));
    EXPECT_FALSE(s->replaceSym(1, 0xDFFF));
    EXPECT_FALSE(s->addSyms(0, 0xD834, 2));
    EXPECT_EQ(s->numSyms(), 3);
    EXPECT_EQ(bytes(*s), Umlauts);

    char buf[5];
    // Five bytes hold two characters plus a terminator; the third character would need two more
    // bytes, so it is left out.
    EXPECT_EQ(s->copyNValidBytesToBuffer(buf, 5), 4) << "whole characters only";
    EXPECT_EQ(std::string(buf), "\xC3\xA4\xC3\xB6");
}

TEST_F(NlsWcharTest, PerceivedLengthStopsAtTheSymbolCount)
{
    Nls s = make("abcdef");
    // Length 2 cuts to two symbols; a larger length within the capacity leaves the two symbols and
    // adds none.
    EXPECT_TRUE(s->setPerceivedLength(2));
    EXPECT_EQ(bytes(*s), "ab");
    EXPECT_TRUE(s->setPerceivedLength(5)) << "within the capacity, but past the symbols";
    EXPECT_EQ(s->numSyms(), 2);
    EXPECT_EQ(bytes(*s), "ab");
    // Negative lengths and lengths past the capacity fail and change nothing.
    EXPECT_FALSE(s->setPerceivedLength(-1));
    EXPECT_FALSE(s->setPerceivedLength(100000));
    EXPECT_EQ(s->numSyms(), 2);
}

TEST_F(NlsWcharTest, ResetEmptiesBothForms)
{
    Nls s = make(std::string(100, 'x').c_str());
    // With reset length 0, reset leaves no symbols, no bytes and index 0 reading 0; appending
    // afterwards still works.
    s->setResetLength(0);
    EXPECT_TRUE(s->reset());
    EXPECT_EQ(s->numSyms(), 0);
    EXPECT_EQ(s->numBytes(), 0);
    EXPECT_EQ((*s)[0], 0);
    EXPECT_TRUE(s->appendCharArray(Umlauts, -1));
    EXPECT_EQ(s->numSyms(), 3);

    EXPECT_TRUE(s->clean());
    EXPECT_EQ(s->numSyms(), 3) << "contents that fit the inline store are kept";
    EXPECT_EQ(bytes(*s), Umlauts);
}

TEST_F(NlsWcharTest, PoppingTheLastSymbolResetsTheText)
{
    Nls popped = make(Umlauts);
    Nls reset = make(Umlauts);
    // Both strings get the same reset length and 200 padding symbols, so their stores grow well
    // beyond it.
    for (NlsString* s : {popped.get(), reset.get()}) {
        s->setResetLength(4);
        s->addSyms(1, 0xE4, 200);
    }
    EXPECT_TRUE(reset->reset());
    unsigned char error = 1;
    while (popped->numSyms() > 1)
        popped->pop(error);
    // Popping down to one symbol keeps the grown store; the last pop is what shrinks it to the
    // size reset gives.
    EXPECT_GT(popped->numBytesAllocated(), reset->numBytesAllocated());
    EXPECT_EQ(popped->pop(error), 0xE4);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(popped->numBytes(), 0);
    EXPECT_EQ(popped->numBytesAllocated(), reset->numBytesAllocated())
        << "the stores shrink back to the reset length";
}

TEST_F(NlsWcharTest, AssignmentGivesTheWideArrayTheOthersRoom)
{
    Nls wide = make(std::string(100, 'x').c_str());
    // The cut keeps the store at its original size, which is why setPerceivedLength(80) can
    // succeed.
    ASSERT_TRUE(wide->truncateFrom(2));
    ASSERT_TRUE(wide->setPerceivedLength(80)) << "room for 100 symbols remains";
    Nls clone(wide->clone());
    Nls assigned = make("y");
    for (NlsString* copy : {clone.get(), assigned.get()}) {
        *copy = *wide;
        EXPECT_EQ(copy->numSyms(), 2);
        EXPECT_TRUE(copy->setPerceivedLength(80));
        EXPECT_EQ(copy->numSyms(), 2);
    }
}

TEST_F(NlsWcharTest, ComparesOnlyWithWideText)
{
    Nls wide = make("abc");
    // Switching to C for one Create gives an eight-bit string to set against the wide one.
    RuntimeLocale::set("C");
    Nls narrow = make("abc");
    ASSERT_TRUE(RuntimeLocale::set("C.UTF-8"));
    EXPECT_EQ(narrow->getClassID(), NlsString::NlsStringClass);
    // Equality and search across the two classes fail even for the same bytes.
    EXPECT_FALSE(*wide == *narrow);
    EXPECT_EQ(wide->forwardSearch(*narrow, 0), -2);
    EXPECT_TRUE(*make("") == *make(""));
    EXPECT_TRUE(*make("a") < *make("b"));
    // Two symbols from index 1 of the first text match the first two of the second, a multibyte
    // character included.
    EXPECT_EQ(make("x\xC3\xA4y")->compareNSyms(*make("\xC3\xA4y!"), 2, 1), 0);
}

TEST_F(NlsWcharTest, StreamAndNumbersRebuildTheSymbols)
{
    Nls s = make("");
    std::istringstream in(std::string("6 ") + Umlauts);
    // The stream count 6 is in bytes; the symbol count is rebuilt as 3.
    s->instd(in);
    EXPECT_EQ(s->numSyms(), 3);
    EXPECT_TRUE(s->append(42));
    EXPECT_EQ(s->numSyms(), 5);
    // toInt64 replaces the text with the integer form of -3.0, two symbols.
    EXPECT_TRUE(s->toInt64(-3.0));
    EXPECT_EQ(s->numSyms(), 2);
    double d = 0;
    EXPECT_TRUE(make(" 1.5 ")->floatVal(d));
    EXPECT_EQ(d, 1.5);
}

} // namespace
