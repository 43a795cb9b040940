/*
 * Tests a locale that the library keeps apart from the process locale. It starts as "C" and
 * changes only through RuntimeLocale::set. The tests cover multibyte conversion, wide character
 * classes, number parsing, floating formatting and byte classes. TearDown puts both the library
 * and the process back to "C", so the tests may run in any order.
 */
#include "RuntimeLocale.h"

#include <gtest/gtest.h>

#include <clocale>

namespace
{

// Each test leaves the library's locale as "C", where every test starts.
class RuntimeLocaleTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Both resets are needed, because a test may change either locale and the next test's
        // first checks assume "C" in each.
        RuntimeLocale::set("C");
        std::setlocale(LC_ALL, "C");
    }
};

TEST_F(RuntimeLocaleTest, StartsAsCAndIgnoresTheProcessLocale)
{
    EXPECT_EQ(RuntimeLocale::name(), "C");
    EXPECT_EQ(RuntimeLocale::mbCurMax(), 1);
    // The process locale changes here while mbCurMax stays 1 and the two-byte sequence is still
    // rejected, so the library reads only its own locale.
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    EXPECT_EQ(RuntimeLocale::mbCurMax(), 1) << "a host's setlocale() must not reach the library";
    EXPECT_EQ(RuntimeLocale::mbToWc(nullptr, "\xC3\xA9", 2), -1) << "still 8-bit C rules";
}

TEST_F(RuntimeLocaleTest, SetSwitchesToAMultibyteCodePage)
{
    ASSERT_TRUE(RuntimeLocale::set("C.UTF-8"));
    EXPECT_EQ(RuntimeLocale::name(), "C.UTF-8");
    EXPECT_GT(RuntimeLocale::mbCurMax(), 1);
    wchar_t wc = 0;
    // "\xC3\xA9" is the two-byte UTF-8 form of U+00E9, so the conversion consumes 2 bytes and
    // yields that one wide character.
    EXPECT_EQ(RuntimeLocale::mbToWc(&wc, "\xC3\xA9", 2), 2);
    EXPECT_EQ(wc, L'\u00E9');
    char out[8] = {};
    EXPECT_EQ(RuntimeLocale::wcToMb(out, L'\u00E9'), 2);
    EXPECT_STREQ(out, "\xC3\xA9");
    EXPECT_TRUE(RuntimeLocale::isWAlpha(0xE9));
    EXPECT_EQ(RuntimeLocale::toWUpper(0xE9), 0xC9u);
    // set() changed only the library, so querying the process locale still answers "C".
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), std::string("C")) << "the process is untouched";
}

TEST_F(RuntimeLocaleTest, UnknownNameKeepsThePreviousLocale)
{
    ASSERT_TRUE(RuntimeLocale::set("C.UTF-8"));
    // A failed set, whether for an unknown name or for null, leaves the earlier locale in place,
    // which name and mbCurMax then confirm.
    EXPECT_FALSE(RuntimeLocale::set("xx_NOWHERE.nothing"));
    EXPECT_FALSE(RuntimeLocale::set(nullptr));
    EXPECT_EQ(RuntimeLocale::name(), "C.UTF-8");
    EXPECT_GT(RuntimeLocale::mbCurMax(), 1);
}

TEST_F(RuntimeLocaleTest, NumbersInTheCLocale)
{
    EXPECT_EQ(RuntimeLocale::decimalPoint(), ".");
    EXPECT_EQ(RuntimeLocale::positiveSign(), "");
    char* end = nullptr;
    EXPECT_DOUBLE_EQ(RuntimeLocale::toDouble("2.5x", &end), 2.5);
    EXPECT_STREQ(end, "x");
    EXPECT_EQ(RuntimeLocale::toLongLong("-42", &end, 10), -42);
    EXPECT_EQ(RuntimeLocale::toULongLong("ff", &end, 16), 255u);
}

TEST_F(RuntimeLocaleTest, FloatingConversionsPrintThreeExponentDigits)
{
    struct {
        const char* pattern;
        double v;
        const char* want;
    } rows[] = {
        {"%-13.6g", 1234567.0, "1.23457e+006 "},
        {"%13.6g", 1234567.0, " 1.23457e+006"},
        {"%e", 0.5, "5.000000e-001"},
        {"%E", -1e-300, "-1.000000E-300"},
        {"%014.2e", -1500.0, "-00001.50e+003"},
        {"%g", 1e100, "1e+100"},
        {"%g", 0.001, "0.001"},
        {"%+.1f", 2.25, "+2.2"},
        {"%-308.0lf", 42.7, "43"},
        {"%8g", 1.0 / 0.0, "     inf"},
    };
    // Each expected string has at least three exponent digits. For example, 1234567 at %.6g gives
    // 1.23457e+006, while 1e100 keeps e+100 because it already has three.
    for (const auto& r : rows) {
        std::string got = RuntimeLocale::formatDouble(r.pattern, r.v);
        // The '-' flag pads width 308 with spaces on the right, so this row checks the length and
        // then compares only the text before the first space. 42.7 at precision 0 rounds to 43.
        if (std::string(r.pattern) == "%-308.0lf") {
            EXPECT_EQ(got.size(), 308u);
            got = got.substr(0, got.find(' '));
        }
        EXPECT_EQ(got, r.want) << r.pattern;
    }
}

TEST_F(RuntimeLocaleTest, ClassesOfBytes)
{
    EXPECT_TRUE(RuntimeLocale::isSpace('\t'));
    EXPECT_FALSE(RuntimeLocale::isSpace('x'));
    EXPECT_TRUE(RuntimeLocale::isXDigit('f'));
    EXPECT_FALSE(RuntimeLocale::isAlpha(0xE9)) << "no letters above ASCII in C";
    EXPECT_EQ(RuntimeLocale::toUpper('a'), 'A');
    EXPECT_LT(RuntimeLocale::collate("a", "b"), 0);
}

} // namespace
