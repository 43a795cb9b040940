// Numeric settings: a value that is not a whole number in the setting's range is said once on
// standard error, with what is used instead, and never lifts a bound.
#include "EnvironmentSetting.h"
#include "ReplyLimit.h"
#include "ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The tail of every reply-limit statement, naming the bound that is used when the value is
// rejected.
const std::string replyInstead = "; used instead: 1073741824 bytes.\n";

std::string replyStatement(const std::string& value)
{
    // The range shown, 1 to 1099511627776, is 1 to 2^40 bytes; the rows below probe both ends of
    // it.
    return "transport_EnvironmentSettingTest: The setting XN_REPLY_LIMIT=\"" + value +
           "\" is not understood (a whole number of bytes from 1 to 1099511627776)" +
           replyInstead;
}

TEST(EnvironmentSetting, ReplyLimitsNotUnderstoodAreSaidAndKeepTheDefaultBound)
{
    const struct {
        const char* value;
        std::uint64_t bound;
        // Control characters are shown escaped, so the line feed in "50\n00" appears as \x0a.
        const char* shown; // as standard error shows it; null: nothing is said
    } rows[] = {
        {"0", ReplyLimit::defaultBytes, "0"},
        {"-1", ReplyLimit::defaultBytes, "-1"},
        {"abc", ReplyLimit::defaultBytes, "abc"},
        {"1e9", ReplyLimit::defaultBytes, "1e9"},
        {" 5000", ReplyLimit::defaultBytes, " 5000"},
        {"5000 ", ReplyLimit::defaultBytes, "5000 "},
        {"+5000", ReplyLimit::defaultBytes, "+5000"},
        {"50\n00", ReplyLimit::defaultBytes, "50\\x0a00"},
        // Neither the largest number nor one that does not fit lifts the bound.
        {"18446744073709551615", ReplyLimit::defaultBytes, "18446744073709551615"},
        {"99999999999999999999999", ReplyLimit::defaultBytes, "99999999999999999999999"},
        {"1099511627777", ReplyLimit::defaultBytes, "1099511627777"},
        {"1", 1, nullptr},
        {"1000", 1000, nullptr},
        {"1099511627776", 1099511627776ULL, nullptr},
        {"", ReplyLimit::defaultBytes, nullptr},
    };
    // Leading or trailing spaces, a sign, an exponent and an embedded line feed are all rejected.
    // So are 1099511627777 (one past the top) and numbers past 64 bits. An empty value keeps the
    // default without any statement.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        ScopedEnv setting("XN_REPLY_LIMIT", row.value);
        // The capture wraps only this one read of the bound, so the comparison sees exactly what
        // that read said.
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReplyLimit::bytes(), row.bound);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  row.shown ? replyStatement(row.shown) : "");
    }
    // nullptr unsets the variable, so an unset value, like an empty one, keeps the default
    // silently.
    ScopedEnv unset("XN_REPLY_LIMIT", nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReplyLimit::bytes(), ReplyLimit::defaultBytes);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A value read again and again (each connection reads the bound) is said the first time only.
TEST(EnvironmentSetting, AValueIsSaidOnce)
{
    ScopedEnv setting("XN_REPLY_LIMIT", "ten");
    testing::internal::CaptureStderr();
    // Three reads of the same value print a single statement.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReplyLimit::bytes(), ReplyLimit::defaultBytes);
    // objects() is derived from the same setting: the default byte bound divided by
    // leastObjectBytes. It adds no second statement.
    EXPECT_EQ(ReplyLimit::objects(), ReplyLimit::defaultBytes / ReplyLimit::leastObjectBytes);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), replyStatement("ten"));
}

TEST(EnvironmentSetting, SelectTimeOutsNotUnderstoodAreSaidAndKeepTheReadersTimeOut)
{
    const struct {
        const char* value;
        // The caller's own time-out in milliseconds: it is returned for a rejected value and is
        // what the statement says is used instead.
        long fallback;
        long milliseconds;
        const char* instead; // null: nothing is said
    } rows[] = {
        {"2x", 15000, 15000, "15 seconds"},
        {"-1", 15000, 15000, "15 seconds"},
        {"86401", 100000, 100000, "100 seconds"},
        {"0", 100000, 100000, "100 seconds"},
        {"1.5", 300, 300, "0.3 seconds"},
        {"18446744073709551617", 1000, 1000, "1 second"},
        {"1", 15000, 1000, nullptr},
        {"86400", 15000, 86400000, nullptr},
        {"", 15000, 15000, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        ScopedEnv setting("SELECTTIMEOUT", row.value);
        testing::internal::CaptureStderr();
        EXPECT_EQ(EnvironmentSetting::selectTimeout(row.fallback), row.milliseconds);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  row.instead ? std::string("transport_EnvironmentSettingTest: The setting "
                                                "SELECTTIMEOUT=\"") +
                                    row.value +
                                    "\" is not understood (a whole number of seconds from 1 to "
                                    "86400); used instead: " +
                                    row.instead + ".\n"
                              : std::string());
    }
}

// How long something took is said to the nearest tenth of a second.
TEST(EnvironmentSetting, TimesTakenAreSaidToTheNearestTenth)
{
    // Milliseconds round half up to tenths, and a whole number drops its ".0". For example, 950 is
    // 9.5 tenths, which rounds to 10 and gives "1 second" in the singular; 99999 rounds to 1000
    // tenths and gives "100 seconds".
    const struct {
        long milliseconds;
        const char* said;
    } rows[] = {
        {0, "0 seconds"},         {49, "0 seconds"},         {50, "0.1 seconds"},
        {149, "0.1 seconds"},     {150, "0.2 seconds"},      {949, "0.9 seconds"},
        {950, "1 second"},        {1049, "1 second"},        {1050, "1.1 seconds"},
        {12345, "12.3 seconds"},  {12350, "12.4 seconds"},   {99999, "100 seconds"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(EnvironmentSetting::tenthsText(row.milliseconds), row.said) << row.milliseconds;
}

} // namespace
