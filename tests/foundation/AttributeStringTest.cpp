/*
 * Tests AttributeString, a name with ordered string values, a value qualifier, a default flag and
 * a compulsory marker. toString writes the name, " = " and each value in double quotes, or
 * "name==" when the default flag is set. fromString reads one attribute back and falls back to the
 * first word as the name. The tests cover value editing, reset, equality, copies and round trips
 * through text. The helpers Make, ValuesOf and Text build attributes and turn them into comparable
 * strings.
 */
#include "AttributeString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Values = std::vector<std::string>;

// Values are pushed in order; the qualifier, default flag and compulsory marker keep their initial
// settings.
AttributeString Make(const char* name, const Values& values)
{
    AttributeString attr;
    attr.setName(name);
    for (const std::string& v : values)
        attr.push(Str(v.c_str()));
    return attr;
}

// Every index from 1 up to getNumValues is in range, so each read is expected to return 0.
Values ValuesOf(const AttributeString& attr)
{
    Values out;
    for (int n = 1; n <= attr.getNumValues(); ++n) {
        Str value;
        EXPECT_EQ(attr.getNthValue(n, value), 0);
        out.emplace_back(value.ptr());
    }
    return out;
}

std::string Text(const AttributeString& attr)
{
    Str out;
    EXPECT_EQ(attr.toString(out), 0);
    return out.ptr();
}

TEST(AttributeString, ToString)
{
    struct Case {
        const char* name;
        Values values;
        bool isDefault;
        const char* text;
    };
    // Each value is written as a space and then the value in quotes, which puts two spaces after
    // "="; no name and no values give " = ". A set default flag writes "x==" and leaves the values
    // out. Quotes and backslashes inside a value get a backslash, so say "hi" becomes say \"hi\".
    const Case cases[] = {
        {"", {}, false, " = "},
        {"n", {"a", "b c"}, false, "n =  \"a\" \"b c\""},
        {"1.0.10175.1.3.1", {"x"}, false, "1.0.10175.1.3.1 =  \"x\""},
        {"x", {}, true, "x=="},
        {"x", {"dropped"}, true, "x=="},
        {"q", {"say \"hi\""}, false, "q =  \"say \\\"hi\\\"\""},
        {"b", {"a\\b"}, false, "b =  \"a\\\\b\""},
        {"e", {""}, false, "e =  \"\""},
    };
    for (const Case& c : cases) {
        AttributeString attr = Make(c.name, c.values);
        if (c.isDefault)
            attr.setToDefaultValue(1);
        EXPECT_EQ(Text(attr), c.text) << c.name;
    }
}

TEST(AttributeString, QualifierDoesNotChangeTheText)
{
    AttributeString attr = Make("n", {"v"});
    // "+=" and "-=" are never written; the qualifier only lives in the object.
    attr.setValueQualifier(AttributeString::AddValues);
    EXPECT_EQ(Text(attr), "n =  \"v\"");
    attr.setValueQualifier(AttributeString::RemoveValues);
    EXPECT_EQ(Text(attr), "n =  \"v\"");
}

TEST(AttributeString, FromString)
{
    struct Case {
        const char* text;
        int result;
        const char* name;
        Values values;
        AttributeString::ValueQualifier qualifier;
        unsigned char isDefault;
    };
    using Q = AttributeString;
    // fromString returns 0 whenever it finds a name and 1 when the name is empty. Quoted pieces
    // join the text next to them, so a"b c"d reads as "ab cd". A braced value is kept word for
    // word, quotes included. A text that is not one attribute leaves only its first word as the
    // name, with no values and result 0.
    const Case cases[] = {
        {"n =  \"a\" \"b c\"", 0, "n", {"a", "b c"}, Q::SetValues, 0},
        {"name += v", 0, "name", {"v"}, Q::AddValues, 0},
        {"name -= v", 0, "name", {"v"}, Q::RemoveValues, 0},
        {"name==", 0, "name", {}, Q::DefaultValue, 1},
        {"x==", 0, "x", {}, Q::DefaultValue, 1},
        {"name ==", 0, "name", {}, Q::DefaultValue, 1},
        {"-name = v", 0, "name", {"v"}, Q::SetValues, 0},
        {"=name = v", 0, "name", {"v"}, Q::SetValues, 0},
        {"name = {a {b} c}", 0, "name", {"{a {b} c}"}, Q::SetValues, 0},
        {"name = a b c", 0, "name", {"a", "b", "c"}, Q::SetValues, 0},
        {"name=a", 0, "name", {"a"}, Q::SetValues, 0},
        {" \t name = v \n", 0, "name", {"v"}, Q::SetValues, 0},
        {"name = 'b c' \"d\"", 0, "name", {"b c", "d"}, Q::SetValues, 0},
        {"name = a\"b c\"d", 0, "name", {"ab cd"}, Q::SetValues, 0},
        {"name = \"a\"b", 0, "name", {"ab"}, Q::SetValues, 0},
        {"name = {a\"}", 0, "name", {"{a\"}"}, Q::SetValues, 0},
        {"name = x{y", 0, "name", {"x{y"}, Q::SetValues, 0},
        {"name = \"\"", 0, "name", {""}, Q::SetValues, 0},
        // An unterminated quote or brace takes the rest of the text.
        {"name = \"open end", 0, "name", {"open end"}, Q::SetValues, 0},
        {"name = {a {b", 0, "name", {"{a {b"}, Q::SetValues, 0},
        {"name = 'x", 0, "name", {"x"}, Q::SetValues, 0},
        // Not one attribute: the first word stands as the name.
        {"name", 0, "name", {}, Q::SetValues, 0},
        {"name =", 0, "name", {}, Q::SetValues, 0},
        {"name = x}", 0, "name", {}, Q::SetValues, 0},
        {"a = 1 b = 2", 0, "a", {}, Q::SetValues, 0},
        {"x== y", 0, "x", {}, Q::SetValues, 0},
        {"", 1, "", {}, Q::SetValues, 0},
        {" = ", 1, "", {}, Q::SetValues, 0},
    };
    for (const Case& c : cases) {
        AttributeString attr;
        EXPECT_EQ(attr.fromString(c.text), c.result) << c.text;
        EXPECT_STREQ(attr.getName().ptr(), c.name) << c.text;
        EXPECT_EQ(ValuesOf(attr), c.values) << c.text;
        EXPECT_EQ(attr.getValueQualifier(), c.qualifier) << c.text;
        EXPECT_EQ(attr.isDefault(), c.isDefault) << c.text;
    }
}

TEST(AttributeString, FromStringReplacesValuesAndDefaultFlag)
{
    AttributeString attr = Make("old", {"1", "2"});
    attr.setToDefaultValue(1);
    // Reading a new text replaces the name and values and clears the default flag.
    EXPECT_EQ(attr.fromString("new = 3"), 0);
    EXPECT_STREQ(attr.getName().ptr(), "new");
    EXPECT_EQ(ValuesOf(attr), Values{"3"});
    EXPECT_EQ(attr.isDefault(), 0);

    attr.setToDefaultValue(1);
    // Even the fallback path, here a bare word, clears the default flag and empties the values.
    EXPECT_EQ(attr.fromString("fallback"), 0);
    EXPECT_EQ(attr.isDefault(), 0);
    EXPECT_TRUE(attr.isEmpty());
}

TEST(AttributeString, CompulsoryMarkerIsNeverCopied)
{
    // A new attribute starts compulsory. fromString leaves the marker as it was: "-name" does not
    // set it back to 1, and "=name" does not clear it. Copy construction and assignment give the
    // copy 1, whatever the source holds.
    AttributeString attr;
    EXPECT_EQ(attr.isCompulsory(), 1);
    attr.setCompulsory(0);
    EXPECT_EQ(attr.fromString("-name = v"), 0);
    EXPECT_EQ(attr.isCompulsory(), 0);
    AttributeString copy(attr);
    EXPECT_EQ(copy.isCompulsory(), 1);
    copy = attr;
    EXPECT_EQ(copy.isCompulsory(), 1);
    attr.setCompulsory(1);
    attr.fromString("=name = v");
    EXPECT_EQ(attr.isCompulsory(), 1);
}

TEST(AttributeString, RoundTrips)
{
    const Values cases[] = {
        {"a", "b c"},
        {"say \"hi\""},
        {"\"", "it's", "{", "}", "a=b", "x += y", "-z", "=="},
        {"", "tab\there", "line\nbreak"},
        {},
    };
    for (const Values& values : cases) {
        // Quotes, braces, operator-like text, tabs and newlines all survive toString followed by
        // fromString.
        AttributeString attr = Make("1.3.57.0.4.7", values);
        Str text;
        ASSERT_EQ(attr.toString(text), 0);
        AttributeString back;
        EXPECT_EQ(back.fromString(text), 0) << text.ptr();
        EXPECT_STREQ(back.getName().ptr(), "1.3.57.0.4.7") << text.ptr();
        if (!values.empty()) {
            EXPECT_EQ(ValuesOf(back), values) << text.ptr();
        }
    }
    AttributeString request;
    request.setName("x");
    request.setToDefaultValue(1);
    // The text "x==" compares equal to a default request for "x", because equality ignores the
    // qualifier and neither attribute has values.
    AttributeString back(Str("x=="));
    EXPECT_TRUE(back == request);
    EXPECT_EQ(back.isDefault(), 1);
}

TEST(AttributeString, BackslashComesBackDoubled)
{
    // Unlike a quote, a backslash does not survive the round trip: toString doubles it, and
    // fromString keeps both, so a\b comes back as a\\b.
    AttributeString attr = Make("n", {"a\\b"});
    Str text;
    attr.toString(text);
    AttributeString back(text);
    EXPECT_EQ(ValuesOf(back), Values{"a\\\\b"});
}

TEST(AttributeString, ValueOperations)
{
    AttributeString attr;
    attr.setName("n");
    attr.setToDefaultValue(1);
    // appendNonUniqueValue accepts duplicates and clears the default flag.
    EXPECT_EQ(attr.appendNonUniqueValue("v"), 0);
    EXPECT_EQ(attr.isDefault(), 0);
    EXPECT_EQ(attr.appendNonUniqueValue("v"), 0);
    EXPECT_EQ(attr.push("w"), 0);
    EXPECT_EQ(ValuesOf(attr), (Values{"v", "v", "w"}));
    // deleteValue removes one matching value, so one "v" remains, and returns -1 when nothing
    // matches.
    EXPECT_EQ(attr.deleteValue("v"), 0);
    EXPECT_EQ(ValuesOf(attr), (Values{"v", "w"}));
    EXPECT_EQ(attr.deleteValue("absent"), -1);

    Str out("stale");
    // Values are numbered from 1, so index 0 and index 3 (past the two values) fail with -1 and
    // empty the output.
    EXPECT_EQ(attr.getNthValue(0, out), -1);
    EXPECT_TRUE(out.isEmpty());
    out = "stale";
    EXPECT_EQ(attr.getNthValue(3, out), -1);
    EXPECT_TRUE(out.isEmpty());

    // pop takes the last value, "w", which leaves only "v" for replaceValue to turn into "r".
    EXPECT_EQ(attr.pop(out), 0);
    EXPECT_STREQ(out.ptr(), "w");
    EXPECT_EQ(attr.replaceValue("r"), 0);
    EXPECT_EQ(ValuesOf(attr), Values{"r"});
    attr.setToDefaultValue(1);
    // Deleting all values also clears the default flag. pop on an empty attribute returns -1 and
    // empties its output.
    EXPECT_EQ(attr.deleteAllValues(), 0);
    EXPECT_EQ(attr.isDefault(), 0);
    EXPECT_TRUE(attr.isEmpty());
    out = "stale";
    EXPECT_EQ(attr.pop(out), -1);
    EXPECT_TRUE(out.isEmpty());
}

TEST(AttributeString, DefaultFlagAndQualifier)
{
    AttributeString attr;
    attr.setName("x");
    // Setting the default flag also sets the qualifier, but clearing the flag leaves the qualifier
    // at DefaultValue.
    attr.setToDefaultValue(1);
    EXPECT_EQ(attr.getValueQualifier(), AttributeString::DefaultValue);
    EXPECT_EQ(Text(attr), "x==");
    attr.setToDefaultValue(0);
    EXPECT_EQ(attr.isDefault(), 0);
    EXPECT_EQ(attr.getValueQualifier(), AttributeString::DefaultValue);

    // In the other direction, the DefaultValue qualifier sets the flag and any other qualifier
    // clears it.
    attr.setValueQualifier(AttributeString::DefaultValue);
    EXPECT_EQ(attr.isDefault(), 1);
    attr.setValueQualifier(AttributeString::AddValues);
    EXPECT_EQ(attr.isDefault(), 0);
}

TEST(AttributeString, ResetAndFromValue)
{
    AttributeString attr = Make("n", {"v"});
    attr.setValueQualifier(AttributeString::DefaultValue);
    attr.setCompulsory(0);
    // reset clears the name and values, sets the qualifier back to SetValues and the compulsory
    // marker back to 1.
    attr.reset();
    EXPECT_TRUE(attr.getName().isEmpty());
    EXPECT_TRUE(attr.isEmpty());
    EXPECT_EQ(attr.getValueQualifier(), AttributeString::SetValues);
    EXPECT_EQ(attr.isCompulsory(), 1);
    EXPECT_EQ(attr.isDefault(), 1) << "reset leaves the default flag";

    for (const char* text : {"-abc", "=abc", "abc"}) {
        attr = Make("old", {"v"});
        // fromValue takes the text as the name without one leading "-" or "=", and drops the old
        // values; a lone "-" leaves the name empty.
        EXPECT_EQ(attr.fromValue(text), 0);
        EXPECT_STREQ(attr.getName().ptr(), "abc") << text;
        EXPECT_TRUE(attr.isEmpty()) << text;
    }
    attr.fromValue("-");
    EXPECT_TRUE(attr.getName().isEmpty());
    attr.appendToName('z');
    EXPECT_STREQ(attr.getName().ptr(), "z");
}

TEST(AttributeString, EqualityIgnoresMarkers)
{
    // Equality compares the name and the values in order, and ignores the qualifier and the
    // compulsory marker.
    AttributeString a = Make("n", {"1", "2"});
    AttributeString b = Make("n", {"1", "2"});
    a.setValueQualifier(AttributeString::AddValues);
    b.setValueQualifier(AttributeString::RemoveValues);
    b.setCompulsory(0);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == Make("n", {"1"}));
    EXPECT_FALSE(a == Make("n", {"1", "3"}));
    EXPECT_FALSE(a == Make("m", {"1", "2"}));
}

TEST(AttributeString, CopiesAndSelfAssignmentKeepTheValues)
{
    AttributeString attr = Make("n", {"a", "b"});
    attr.setValueQualifier(AttributeString::AddValues);
    AttributeString& alias = attr;
    // Assigning an attribute to itself through an alias must keep its values and name.
    attr = alias;
    EXPECT_EQ(ValuesOf(attr), (Values{"a", "b"}));
    EXPECT_STREQ(attr.getName().ptr(), "n");

    AttributeString copy(attr);
    AttributeString assigned = Make("other", {"z"});
    assigned = attr;
    for (const AttributeString* c : {&copy, &assigned}) {
        EXPECT_TRUE(*c == attr);
        EXPECT_EQ(c->getValueQualifier(), AttributeString::AddValues);
    }
    // Copies hold their own values, so clearing the source afterwards leaves the copy's values as
    // they were.
    attr.deleteAllValues();
    EXPECT_EQ(ValuesOf(copy), (Values{"a", "b"}));
}

} // namespace
