/*
 * Checks parseDialogTemplate, which reads a line-based text form of a dialog template into a
 * DialogTemplate. One test reads a full template and looks up its controls by id through
 * control(); the other feeds malformed texts and expects false, an error naming the cause, and an
 * output left as it was.
 */
#include "DialogTemplate.h"

#include <gtest/gtest.h>

TEST(DialogTemplateTest, ReadsCaptionSizeAndControls)
{
    DialogTemplate t;
    std::string error;
    // A line starting with '#' is a comment; quoted texts take \" escapes; each control line is
    // kind, id, x, y, width, height and text, followed by options.
    ASSERT_TRUE(parseDialogTemplate(R"(# a comment
caption "Port \"A\""
size 200 100
static -1 5 5 60 10 "Name:"
edit 101 70 5 100 12 "x y" limit=5 disabled
combo 104 5 70 80 60 "" items="year|30 days|day"
list 105 1 2 3 4 "" columns="Name:40|Value:60" options="single editlabels"
button 1 110 100 40 14 "OK" default
)",
                                    t, error))
        << error;
    EXPECT_EQ(t.caption, "Port \"A\"");
    EXPECT_EQ(t.width, 200);
    EXPECT_EQ(t.height, 100);
    // The static control with id -1 counts among the five.
    ASSERT_EQ(t.controls.size(), 5u);
    const ControlTemplate* edit = t.control(101);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->kind, ControlKind::Edit);
    EXPECT_EQ(edit->text, "x y");
    EXPECT_EQ(edit->limit, 5);
    EXPECT_TRUE(edit->disabled);
    // Items split on '|' and keep their inner spaces, as in "30 days".
    EXPECT_EQ(t.control(104)->items, (std::vector<std::string>{"year", "30 days", "day"}));
    EXPECT_EQ(t.control(105)->columns, (std::vector<std::string>{"Name:40", "Value:60"}));
    EXPECT_EQ(t.control(105)->options, "single editlabels");
    EXPECT_TRUE(t.control(1)->isDefault);
    // An id no control has gives null.
    EXPECT_EQ(t.control(999), nullptr);
}

TEST(DialogTemplateTest, RefusesMalformedTemplates)
{
    struct Case {
        const char* text;
        const char* why;
    };
    // Each text pairs with a word its error must contain; a control line before any size line
    // fails with "no size".
    const Case cases[] = {
        {"size 10 10\nslider 1 0 0 1 1 \"\"", "unknown control kind"},
        {"size 10 10\nedit 1 0 0 1 1 \"\"\nedit 1 0 0 1 1 \"\"", "used twice"},
        {"size 10 10\nedit 1 0 0 1 1 \"open", "unterminated"},
        {"size 10 10\nedit 1 0 0 1 \"\"", "expected"},
        {"size 10 10\nedit x 0 0 1 1 \"\"", "expected"},
        {"size 10 10\nedit 1 0 0 1 1 \"\" limit=-3", "bad option"},
        {"size 10 10\nedit 1 0 0 1 1 \"\" colour=red", "bad option"},
        {"edit 1 0 0 1 1 \"\"", "no size"},
        {"size 0 10", "size"},
    };
    for (const Case& c : cases) {
        DialogTemplate t;
        // The sentinel caption shows that a failed parse does not touch the output.
        t.caption = "kept";
        std::string error;
        EXPECT_FALSE(parseDialogTemplate(c.text, t, error)) << c.text;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " -> " << error;
        EXPECT_EQ(t.caption, "kept") << "a refused template leaves the output alone";
    }
}
