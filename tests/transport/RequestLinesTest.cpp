/*
 * Tests that RequestLines appends request attributes to a caller's text and reports refusals
 * through a message. Identity and DCE values are checked against the exact text they add, with the
 * separator the caller passes put between each name and value. A value holding a line feed is
 * refused with 316, the message names the line, and the text is left as it was.
 */
#include "RequestLines.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(RequestLinesTest, IdentityAttributesInBothSpacings)
{
    // The text starts as "zx" to show that appendIdentity appends rather than replaces; the
    // message "kept" shows that success leaves the message alone.
    Str text("zx"), message("kept");
    ASSERT_EQ(RequestLines::appendIdentity(Str("al\"ice@h"), Str("en_US"), "=", text, message), 0);
    // The user's name appears in three quoted values, each with its double quote escaped as a
    // backslash and quote; the locale value en_US goes in unquoted.
    EXPECT_EQ(std::string(text.ptr()),
              "zx1.3.57.0.4.3.7.0.1=\"al\\\"ice@h\" 1.0.10175.1.7.0.2=en_US "
              "1.0.10175.1.7.0.3=\"1.3.57.0.4.3.6.80.1:al\\\"ice@h\" "
              "\"1.0.10175.1.6.80.5:al\\\"ice@h\"");
    EXPECT_EQ(std::string(message.ptr()), "kept");

    text = "";
    // The separator is copied as given, so " = " puts spaces around every sign.
    ASSERT_EQ(RequestLines::appendIdentity(Str("bob@h"), Str("C"), " = ", text, message), 0);
    EXPECT_EQ(std::string(text.ptr()),
              "1.3.57.0.4.3.7.0.1 = \"bob@h\" 1.0.10175.1.7.0.2 = C 1.0.10175.1.7.0.3 = "
              "\"1.3.57.0.4.3.6.80.1:bob@h\" \"1.0.10175.1.6.80.5:bob@h\"");
}

TEST(RequestLinesTest, DceAttributes)
{
    Str text, message;
    // An empty principal gives a single attribute ending in 999.7; a principal gives 999.6 plus a
    // second attribute carrying the principal verbatim.
    ASSERT_EQ(RequestLines::appendDce(Str(), text, message), 0);
    EXPECT_EQ(std::string(text.ptr()), "1.3.57.0.4.2.7.0.5 = 1.3.57.0.4.3.6.999.7");
    text = "";
    ASSERT_EQ(RequestLines::appendDce(Str("cell/alice"), text, message), 0);
    EXPECT_EQ(std::string(text.ptr()),
              "1.3.57.0.4.2.7.0.5 = 1.3.57.0.4.3.6.999.6 1.3.57.0.4.2.7.0.4 = cell/alice");
}

// Every value that would end its line early is refused with 316, naming the line, and the text
// is left as it was.
TEST(RequestLinesTest, LineFeedsAreRefused)
{
    // Each row pairs the expected message with a lambda that captures nothing, so it converts to
    // the plain function pointer.
    const struct {
        const char* expected;
        int (*append)(Str& text, Str& message);
    } rows[] = {
        {"request value of zO holds a line feed",
         [](Str& t, Str& m) { return RequestLines::appendLine("zO", Str("a\nzC"), t, m); }},
        {"request value of zI holds a line feed",
         [](Str& t, Str& m) {
             // A line feed in the user is reported against zI, while one in the locale or the DCE
             // principal is reported against zx.
             return RequestLines::appendIdentity(Str("a\n@h"), Str("C"), "=", t, m);
         }},
        {"request value of zx holds a line feed",
         [](Str& t, Str& m) {
             return RequestLines::appendIdentity(Str("a@h"), Str("C\n"), "=", t, m);
         }},
        {"request value of zx holds a line feed",
         [](Str& t, Str& m) { return RequestLines::appendDce(Str("cell\n/a"), t, m); }},
    };
    for (const auto& row : rows) {
        // The text already holds a control byte and a line feed, which shows that a refusal keeps
        // earlier contents untouched.
        Str text("zC\x07\n"), message;
        EXPECT_EQ(row.append(text, message), 316) << row.expected;
        EXPECT_EQ(std::string(message.ptr()), row.expected);
        EXPECT_EQ(std::string(text.ptr()), "zC\x07\n");
    }
    Str text, message;
    // appendLine writes the name, then the value, then a line feed: "zO" and "job 17" give "zOjob
    // 17\n".
    ASSERT_EQ(RequestLines::appendLine("zO", Str("job 17"), text, message), 0);
    EXPECT_EQ(std::string(text.ptr()), "zOjob 17\n");
}

} // namespace
