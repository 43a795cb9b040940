/*
 * Tests ByteBuffer, a NUL-terminated byte string that keeps up to 32 bytes in an inline store and
 * then grows on the heap in steps of its increase length. The cases pin down the exact sizes
 * reached, so each growth rule is shown with its numbers. They also cover the perceived length,
 * the reset length, resizing and clean, loading and appending with their limits, comparison and
 * copying, the counted stream form, and the text written for numbers.
 */
#include "ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace
{

TEST(ByteBuffer, FreshBufferIsEmptyInlineAndNeverNull)
{
    ByteBuffer b;
    EXPECT_EQ(b.numBytes(), 0);
    EXPECT_EQ(b.numBytesAllocated(), 0);
    EXPECT_TRUE(b.isEmpty());
    ASSERT_NE(b.ptr(), nullptr);
    EXPECT_STREQ(b.ptr(), "");
}

TEST(ByteBuffer, GrowsInFixedStepsPastTheInlineStore)
{
    ByteBuffer b;
    // A length of -1 means the source runs to its NUL.
    ASSERT_TRUE(b.appendCharArray(std::string(32, 'x').c_str(), -1));
    EXPECT_EQ(b.numBytesAllocated(), 0) << "32 bytes fit the inline store";
    ASSERT_TRUE(b.appendCharArray("y", 1));
    // The 33rd byte moves the contents to the heap: 32 bytes of capacity plus one step of 32, plus
    // one for the terminator, gives 65.
    EXPECT_EQ(b.numBytesAllocated(), 65);
    EXPECT_EQ(b.numBytes(), 33);
    EXPECT_EQ(std::string(b.ptr()), std::string(32, 'x') + "y");

    ByteBuffer ten(10);
    ten.appendCharArray(std::string(40, 'a').c_str(), -1);
    EXPECT_EQ(ten.numBytesAllocated(), 43) << "32 + one step of 10";
}

TEST(ByteBuffer, IncreaseLengthBelowOneIsRefusedOrReplacedByTwo)
{
    ByteBuffer b;
    // Steps below 1 are ignored by the setter, while a constructor step of 0 becomes 2: then 32 +
    // 2 + 1 = 35 at the first growth.
    b.setIncreaseLength(0);
    b.setIncreaseLength(-5);
    b.appendCharArray(std::string(33, 'a').c_str(), -1);
    EXPECT_EQ(b.numBytesAllocated(), 65) << "setter ignored both, step stays 32";

    ByteBuffer zero(0);
    zero.appendCharArray(std::string(33, 'a').c_str(), -1);
    EXPECT_EQ(zero.numBytesAllocated(), 35) << "step 2 at the first growth";
}

TEST(ByteBuffer, AppendRules)
{
    ByteBuffer b;
    const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
    // An explicit length still stops at an embedded NUL.
    EXPECT_TRUE(b.appendCharArray(bytes, 5));
    EXPECT_EQ(b.numBytes(), 2) << "a NUL ends the perceived contents";
    EXPECT_STREQ(b.ptr(), "ab");

    // A length of 0 appends nothing and succeeds; a null source or a negative length other than -1
    // fails and leaves the contents unchanged.
    EXPECT_TRUE(b.appendCharArray("zz", 0));
    EXPECT_STREQ(b.ptr(), "ab");
    EXPECT_FALSE(b.appendCharArray(nullptr, 3));
    EXPECT_FALSE(b.appendCharArray("zz", -2));
    EXPECT_STREQ(b.ptr(), "ab");
}

TEST(ByteBuffer, AppendingItsOwnBytesKeepsThem)
{
    // Growing moves the store the source points into.
    ByteBuffer b(std::string(30, 'q').c_str());
    // 30 bytes appended to themselves make 60, which is past the inline 32; then 5 bytes taken
    // from offset 10 make 65.
    b += b.ptr();
    EXPECT_EQ(std::string(b.ptr()), std::string(60, 'q'));
    b.appendCharArray(b.ptr() + 10, 5);
    EXPECT_EQ(b.numBytes(), 65);

    // Offset 60 of 65 bytes leaves the last 5 characters.
    b = b.ptr() + 60;
    EXPECT_STREQ(b.ptr(), "qqqqq") << "assigning a tail of itself";
}

TEST(ByteBuffer, PerceivedLength)
{
    ByteBuffer b("abcdef");
    // The perceived length must lie within 0 and the capacity; "abcdef" sits in the 32-byte inline
    // store, so 33 is rejected.
    EXPECT_FALSE(b.setPerceivedLength(33)) << "capacity + 1";
    EXPECT_FALSE(b.setPerceivedLength(-1));
    EXPECT_STREQ(b.ptr(), "abcdef");
    EXPECT_TRUE(b.setPerceivedLength(2));
    EXPECT_STREQ(b.ptr(), "ab");
    EXPECT_EQ(b.numBytes(), 2);
}

TEST(ByteBuffer, ResetKeepsTheBlockUnlessAResetLengthIsSet)
{
    ByteBuffer b;
    b.appendCharArray(std::string(100, 'a').c_str(), -1);
    const int allocated = b.numBytesAllocated();
    EXPECT_TRUE(b.reset());
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.numBytesAllocated(), allocated);

    b.appendCharArray(std::string(100, 'a').c_str(), -1);
    // With a reset length of 0, reset frees the heap block and goes back to the inline store.
    b.setResetLength(0);
    EXPECT_TRUE(b.reset());
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.numBytesAllocated(), 0);
}

TEST(ByteBuffer, ShrinkingBelowTheLengthCutsTheLength)
{
    ByteBuffer b;
    b.appendCharArray(std::string(200, 'a').c_str(), -1);
    // Resizing to 50 reallocates 51 bytes, which leaves room for the terminator, and cuts the
    // length to fit.
    ASSERT_TRUE(b.resizeCharArray(50));
    EXPECT_EQ(b.numBytes(), 50);
    EXPECT_EQ(b.numBytesAllocated(), 51);
    EXPECT_EQ(std::string(b.ptr()), std::string(50, 'a'));

    // A size of 10 fits the inline store, so the buffer moves back there, keeping the first 32
    // bytes, the inline store's full size.
    ASSERT_TRUE(b.resizeCharArray(10));
    EXPECT_EQ(b.numBytesAllocated(), 0) << "back on the inline store";
    EXPECT_EQ(b.numBytes(), 32);
}

TEST(ByteBuffer, CleanKeepsShortContentsAndDropsLongOnes)
{
    ByteBuffer shortOne;
    shortOne.appendCharArray(std::string(40, 'a').c_str(), -1);
    shortOne.setPerceivedLength(5);
    // clean moves the buffer back to the inline store: 5 bytes fit and are kept, while 40 bytes do
    // not fit in 32 and are dropped.
    EXPECT_TRUE(shortOne.clean());
    EXPECT_STREQ(shortOne.ptr(), "aaaaa");
    EXPECT_EQ(shortOne.numBytesAllocated(), 0);

    ByteBuffer longOne;
    longOne.appendCharArray(std::string(40, 'a').c_str(), -1);
    EXPECT_TRUE(longOne.clean());
    EXPECT_TRUE(longOne.isEmpty());
    EXPECT_EQ(longOne.numBytesAllocated(), 0);
}

TEST(ByteBuffer, LoadBufferCountsUpToNOrTheNul)
{
    struct {
        const char* text;
        int n;
        const char* want;
    } rows[] = {{"abcdef", 3, "abc"}, {"ab", 10, "ab"}, {"abc", 0, ""}, {"abc", -4, ""}};
    for (const auto& r : rows) {
        ByteBuffer b("old");
        // loadBuffer replaces the contents with at most n bytes, stopping early at a NUL; an n of
        // 0 or below leaves the buffer empty.
        EXPECT_TRUE(b.loadBuffer(r.text, r.n));
        EXPECT_STREQ(b.ptr(), r.want) << r.text << " " << r.n;
    }
}

TEST(ByteBuffer, Comparison)
{
    ByteBuffer a("abc"), big(64), abcd("abcd");
    big.appendCharArray(std::string(50, 'z').c_str(), -1);
    big = "abc";
    // Comparison looks only at the contents; comparing with a null pointer gives not-equal.
    EXPECT_TRUE(a == big) << "capacities differ";
    EXPECT_FALSE(a != big);
    EXPECT_FALSE(a == abcd);
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE(a != "ab");
    EXPECT_FALSE(a == static_cast<const char*>(nullptr));
}

TEST(ByteBuffer, AssignmentCopiesBytesAndGrowthSettings)
{
    // The second constructor argument is the reset length, 0 here.
    ByteBuffer src(10, 0), dst;
    src.appendCharArray(std::string(40, 's').c_str(), -1);
    dst = src;
    EXPECT_EQ(std::string(dst.ptr()), std::string(40, 's'));
    // The copy grows the destination with its own step of 32 before the settings arrive, giving 32
    // + 32 + 1 = 65.
    EXPECT_EQ(dst.numBytesAllocated(), 65) << "grown with its own step before the copy";
    dst.appendCharArray(std::string(30, 's').c_str(), -1);
    // Appending 30 more makes 70 bytes, past the 64 usable, so one copied step of 10 gives 75.
    EXPECT_EQ(dst.numBytesAllocated(), 75) << "then the copied step of 10";
    dst.reset();
    EXPECT_EQ(dst.numBytesAllocated(), 0) << "reset length 0 was copied";

    // clone returns a new, equal buffer that the caller deletes.
    ByteBuffer* c = src.clone();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(*c == src);
    delete c;

    // newCharArray returns a copy from malloc, which the caller releases with free.
    char* raw = src.newCharArray();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::string(raw), std::string(40, 's'));
    std::free(raw);
}

TEST(ByteBuffer, GetCharAtIndexOutsideGivesZero)
{
    ByteBuffer b("abc");
    // Out-of-range indexes, at either end, give '\0' rather than failing.
    EXPECT_EQ(b.getCharAtIndex(0), 'a');
    EXPECT_EQ(b.getCharAtIndex(2), 'c');
    EXPECT_EQ(b.getCharAtIndex(3), '\0');
    EXPECT_EQ(b.getCharAtIndex(-1), '\0');
}

TEST(ByteBuffer, StreamTextForm)
{
    std::ostringstream os;
    ByteBuffer().outstd(os);
    ByteBuffer("abc").outstd(os);
    // The stream form is the length, a space and then the bytes, with nothing between records, so
    // an empty buffer followed by "abc" writes "0 3 abc".
    EXPECT_EQ(os.str(), "0 3 abc");

    struct {
        const char* stream;
        const char* want;
    } rows[] = {
        {"5 hello", "hello"},
        {"  5 hello", "hello"},
        {"0 ", ""},
        {"-3 abc", ""},
        {"5 ab", "ab"},          // short stream: only what was there
        {"2000000000 xy", "xy"}, // a huge count allocates nothing up front
        {"junk", ""},
    };
    for (const auto& r : rows) {
        std::istringstream is(r.stream);
        ByteBuffer b("old");
        // instd replaces the contents with up to the counted number of bytes. A negative count or
        // a count that is not a number gives an empty buffer, and a short stream keeps what it
        // holds.
        b.instd(is);
        EXPECT_STREQ(b.ptr(), r.want) << r.stream;
    }

    std::istringstream withNul(std::string("5 ab\0cdX", 8));
    ByteBuffer b;
    b.instd(withNul);
    EXPECT_STREQ(b.ptr(), "ab");
    // An embedded NUL ends the visible text, but all counted bytes are still read from the stream.
    EXPECT_EQ(withNul.get(), 'X') << "all five counted bytes are consumed";
}

TEST(ByteBuffer, NumberText)
{
    struct {
        double v;
        const char* want;
    } rows[] = {{1.5, "1.5"},
                {0.1, "0.1"},
                {1234567.0, "1.23457e+006"},
                {100000000.0, "1e+008"},
                {-2.5e-10, "-2.5e-010"},
                {0.0, "0"}};
    for (const auto& r : rows) {
        ByteBuffer b("x=");
        EXPECT_TRUE(b.append(r.v));
        EXPECT_EQ(std::string(b.ptr()), std::string("x=") + r.want);
    }

    ByteBuffer f;
    f.append(1.5f);
    f.append(static_cast<long double>(2.25));
    f.append(-7);
    // Only the low 32 bits of the long, 0xFFFFFFFF, are printed, which as a signed 32-bit value is
    // -1.
    f.append(static_cast<long>(0x1FFFFFFFFL));
    EXPECT_STREQ(f.ptr(), "1.52.25-7-1") << "long is printed as its 32 bits";
}

TEST(ByteBuffer, ToInt64ReplacesWithTheRoundedValue)
{
    struct {
        double v;
        const char* want;
    } rows[] = {{42.7, "43"}, {-3.0, "-3"}, {1e15, "1000000000000000"}};
    for (const auto& r : rows) {
        ByteBuffer b("previous");
        EXPECT_TRUE(b.toInt64(r.v));
        EXPECT_STREQ(b.ptr(), r.want);
    }
}

} // namespace
