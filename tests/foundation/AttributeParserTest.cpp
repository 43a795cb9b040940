/*
 * Tests the attribute text readers. parseAttributeStrings turns a text of name, operator and value
 * groups into a set of AttributeString and returns 1, or returns 0 and leaves the set empty.
 * copyQuotedToken cuts text up to a delimiter, honouring quotes and backslashes. isAsciiBytes
 * checks a byte range. parseSimpleAttribute is a direct reader for one common form, and it must
 * agree with the full parser wherever it accepts a text. The helpers Describe and Parse flatten
 * parsed attributes into strings so that whole results compare in one expectation.
 */
#include "AttributeParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// One parsed attribute as text: name, qualifier, default flag, compulsory marker and values,
// e.g. "b q1 d0 c1 [2]".
std::string Describe(const AttributeString& attr, bool compulsory = true)
{
    std::string out = attr.getName().ptr();
    out += " q" + std::to_string(attr.getValueQualifier());
    out += " d" + std::to_string(attr.isDefault());
    if (compulsory)
        out += " c" + std::to_string(attr.isCompulsory());
    out += " [";
    // Values are numbered from 1, and the loop joins them with "|", so the values "a" and "b c"
    // give "[a|b c]".
    for (int n = 1; n <= attr.getNumValues(); ++n) {
        Str value;
        attr.getNthValue(n, value);
        out += (n > 1 ? "|" : "") + std::string(value.ptr());
    }
    return out + "]";
}

// Runs the full parser on a new set and describes each attribute in order; result receives the
// parser's return value. The keep flag is passed through and decides whether a doubled backslash
// stays doubled.
std::vector<std::string> Parse(const char* text, int& result, unsigned char keep = 1)
{
    SimpleStorage<AttributeString> set(10, 10);
    result = parseAttributeStrings(text, set, keep);
    std::vector<std::string> out;
    for (int n = 1; n <= set.getNumElems(); ++n) {
        void* attr = nullptr;
        // The base-class call is qualified so that it yields an untyped pointer to the stored
        // element, which is then cast back.
        set.SimpleStorageBase::getNthElem(n, attr);
        out.push_back(Describe(*static_cast<AttributeString*>(attr)));
    }
    return out;
}

TEST(AttributeParser, Texts)
{
    struct Case {
        const char* text;
        std::vector<std::string> attributes;
    };
    // The qualifier codes are 0 for "=", 1 for "+=", 2 for "-=" and 3 for "=="; "==" also sets the
    // default flag and takes no values. A leading "-" on a name keeps the compulsory marker at 1,
    // and a leading "=" clears it.
    const Case cases[] = {
        {"n =  \"a\" \"b c\"", {"n q0 d0 c1 [a|b c]"}},
        {"-name = v", {"name q0 d0 c1 [v]"}},
        {"=name = v", {"name q0 d0 c0 [v]"}},
        {"name += v", {"name q1 d0 c1 [v]"}},
        {"name==", {"name q3 d1 c1 []"}},
        {"   ", {}},
        {"a== b==", {"a q3 d1 c1 []", "b q3 d1 c1 []"}},
        {"a = 1 -b = 2", {"a q0 d0 c1 [1]", "b q0 d0 c1 [2]"}},
        {"a = 1 =b = 2", {"a q0 d0 c1 [1]", "b q0 d0 c0 [2]"}},
        // A word directly before "=" names the next attribute.
        {"x = a b= c", {"x q0 d0 c1 [a]", "b q0 d0 c0 [c]"}},
        {"x = a b=c d", {"x q0 d0 c1 [a]", "b q0 d0 c0 [c|d]"}},
        {"x = a y = 2", {"x q0 d0 c1 [a]", "y q0 d0 c0 [2]"}},
        // A word before a value operator names a new attribute.
        {"x = a y += 2", {"x q0 d0 c1 [a]", "y q1 d0 c1 [2]"}},
        {"x = a y -= 2 3", {"x q0 d0 c1 [a]", "y q2 d0 c1 [2|3]"}},
        {"x = a y == z = 1", {"x q0 d0 c1 [a]", "y q3 d1 c1 []", "z q0 d0 c1 [1]"}},
        {"x = a y==", {"x q0 d0 c1 [a]", "y q3 d1 c0 []"}},
        // A word after "-" that names nothing stays a value, dash and all.
        {"x = 1 -5", {"x q0 d0 c1 [1|-5]"}},
        {"x = a - b", {"x q0 d0 c1 [a|-|b]"}},
        {"x = \"a\" -y = 2", {"x q0 d0 c1 [a]", "y q0 d0 c0 [2]"}},
    };
    // Every text here must parse with result 1 and yield exactly the listed attributes, in order.
    for (const Case& c : cases) {
        int result = -1;
        EXPECT_EQ(Parse(c.text, result), c.attributes) << c.text;
        EXPECT_EQ(result, 1) << c.text;
    }
}

TEST(AttributeParser, FailuresLeaveTheSetEmpty)
{
    // These texts fail: a name with no operator, an operator with no values, a stray closing
    // brace, words after "==", a quoted name, and a bare operator character.
    for (const char* text : {"name", "name =", "name +=", "name = x}", "x== y", "\"quoted\" = v",
                             "-", "=", "a = 1 }"}) {
        SimpleStorage<AttributeString> set(10, 10);
        AttributeString stale;
        stale.setName("stale");
        // A stale element placed in the set first shows that a failed parse empties the set. It
        // also shows that an attribute read before the error, as in "a = 1 }", is not kept.
        set.add(stale);
        EXPECT_EQ(parseAttributeStrings(text, set, 1), 0) << text;
        EXPECT_EQ(set.getNumElems(), 0) << text;
    }
}

TEST(AttributeParser, Backslashes)
{
    struct Case {
        const char* text;
        unsigned char keep;
        const char* value;
    };
    // With keep 1, an escaped backslash stays as two backslashes, and with keep 0 it becomes one.
    // An escaped quote loses its backslash either way, and other escapes such as "\n" stay as
    // written.
    const Case cases[] = {
        {R"(n = "a\"b")", 1, R"(a"b)"},  {R"(n = "a\"b")", 0, R"(a"b)"},
        {R"(n = "a\\b")", 1, R"(a\\b)"}, {R"(n = "a\\b")", 0, R"(a\b)"},
        {R"(n = 'a\'b')", 1, R"(a'b)"},  {R"(n = "a\nb")", 1, R"(a\nb)"},
    };
    for (const Case& c : cases) {
        int result = 0;
        std::vector<std::string> got = Parse(c.text, result, c.keep);
        EXPECT_EQ(got, std::vector<std::string>{std::string("n q0 d0 c1 [") + c.value + "]"})
            << c.text << " keep " << int(c.keep);
    }
}

TEST(AttributeParser, CopyQuotedToken)
{
    struct Case {
        const char* src;
        int start;
        int result;
        const char* out;
        int pos;
    };
    // The result is 1 when the delimiter was found and 0 when the text ran out. pos ends on the
    // delimiter or at the text's length. For example, in "a \"b\"\nc" the newline sits at index 5,
    // so the token is "a \"b\"" and pos is 5. A delimiter inside quotes does not end the token. An
    // unclosed quote runs to the end with result 0.
    const Case cases[] = {
        {"a \"b\"\nc", 0, 1, "a \"b\"", 5},
        {"abc", 0, 0, "abc", 3},
        {"", 0, 0, "", 0},
        {"\"x\ny\"\nz", 0, 1, "\"x\ny\"", 5},
        {"'x\ny'\nz", 0, 1, "'x\ny'", 5},
        {"\"it's\"\n", 0, 1, "\"it's\"", 6},
        {"a\\\\b\\#c\\d\n", 0, 1, "a\\b#c\\d", 9},
        {"\\\\\\#\n", 0, 1, "\\#", 4},
        {"\"a\\\"b\"\nc", 0, 1, "\"a\\\"b\"", 6},
        {"\"a\\\\\"\nb", 0, 1, "\"a\\\\\"", 5},
        // Inside quotes too the backslash of "\\" and "\#" goes, and the escaped one escapes
        // nothing; a pair before the closing quote stays, or the quote would seem escaped.
        {"\"C:\\\\tmp\\\\a \\# b\"\nc", 0, 1, "\"C:\\tmp\\a # b\"", 17},
        {"\"a\\\\\\\\b\"\n", 0, 1, "\"a\\\\b\"", 8},
        {"\"open\nend", 0, 0, "\"open\nend", 9},
        {"x=1\ny=2\n", 4, 1, "y=2", 7},
        {"tail\\", 0, 0, "tail\\", 5},
    };
    for (const Case& c : cases) {
        // The output starts as "stale" to show that it is replaced rather than appended to; the
        // empty source leaves it empty.
        Str out("stale");
        int pos = c.start;
        EXPECT_EQ(copyQuotedToken(c.src, pos, out, '\n'), c.result) << c.src;
        EXPECT_STREQ(out.ptr(), c.out) << c.src;
        EXPECT_EQ(pos, c.pos) << c.src;
    }
}

TEST(AttributeParser, CopyQuotedTokenWalksAReply)
{
    Str reply("a=1\nb=\"two\nlines\"\nc=3");
    std::vector<std::string> lines;
    Str line;
    int pos = 0;
    // Each call stops at the next unquoted newline, and the increment steps pos past that newline.
    // The final call returns 0 with the last line still in line, so that line is added after the
    // loop. The quoted newline stays inside the "b" line.
    while (copyQuotedToken(reply, pos, line, '\n')) {
        lines.emplace_back(line.ptr());
        ++pos;
    }
    lines.emplace_back(line.ptr());
    EXPECT_EQ(lines, (std::vector<std::string>{"a=1", "b=\"two\nlines\"", "c=3"}));
}

TEST(AttributeParser, AsciiBytes)
{
    // Texts around the block size, with one high byte anywhere or none.
    for (int length : {0, 1, 255, 256, 257, 600}) {
        std::string text(static_cast<size_t>(length), 'a');
        EXPECT_TRUE(isAsciiBytes(text.data(), length)) << length;
        // Each length is checked with one byte above 0x7F placed first, in the middle and last.
        // Positions outside the text are skipped, so length 0 tries none, and length 1 tries index
        // 0 three times.
        for (int at : {0, length / 2, length - 1}) {
            if (at < 0 || at >= length)
                continue;
            std::string high = text;
            high[static_cast<size_t>(at)] = '\xe9';
            EXPECT_FALSE(isAsciiBytes(high.data(), length)) << length << " " << at;
        }
    }
}

// The direct read of the common reply form takes exactly the texts it is meant for, and reads
// each as the full parser does; AttributeString::fromString, which uses it, agrees with the
// parser on every text.
TEST(AttributeParser, SimpleFormReadsAsTheParser)
{
    struct Case {
        const char* text;
        bool simple;
    };
    // The cases accepted as simple are a name of letters, digits, ".", ":" and "_", then "=", then
    // one to eight quoted values, with spaces and escapes allowed. Nine values, unquoted words,
    // text after a closing quote, braces, a second attribute, other operators, name markers, a "-"
    // inside the name, and non-ASCII bytes are all declined.
    const Case cases[] = {
        {"1.0.10175.1.3.1.0 = \"1\"", true},
        {"n=\"v\"", true},
        {"  n  =  \"a\" 'b c'  \t", true},
        {"n = \"\"", true},
        {"n = \"\" \"\"", true},
        {"n = \"x = y\"", true},
        {"n = 'it\\'s'", true},
        {"n = \"a\\\"b\"", true},
        {"n = \"a\\\\b\"", true},
        {"n = \"a\\nb\\\\\" \"\\\"\"", true},
        {"n = \"tail\\\\\"", true},
        {"n = \"a\nb\"", true},
        {"a:b_c.d = \"1\" \"2\" \"3\" \"4\" \"5\" \"6\" \"7\" \"8\"", true},
        // Everything else is the parser's.
        {"a = \"1\" \"2\" \"3\" \"4\" \"5\" \"6\" \"7\" \"8\" \"9\"", false},
        {"n = v", false},
        {"n = \"a\"b", false},
        {"n = \"a\"=", false},
        {"n = \"open", false},
        {"n = \"a\\\"", false},
        {"n = {a b}", false},
        {"n = \"a\" -m = \"b\"", false},
        {"n = \"a\" m = \"b\"", false},
        {"n==", false},
        {"n == \"a\"", false},
        {"n += \"a\"", false},
        {"n -= \"a\"", false},
        {"-n = \"a\"", false},
        {"=n = \"a\"", false},
        {"\"n\" = \"a\"", false},
        {"n-m = \"a\"", false},
        {"n =", false},
        {"n = ", false},
        {"n", false},
        {"", false},
        {"n = \"caf\xc3\xa9\"", false},
    };
    for (const Case& c : cases) {
        int result = 0;
        // The full parser runs first, so that both readers see the same text and can be compared.
        const std::vector<std::string> parsed = Parse(c.text, result);
        // Starting from "stale" and an empty list shows that, when the direct reader declines a
        // text, it leaves both outputs untouched.
        Str name("stale");
        SimpleStorage<Str> values(10, 10);
        ASSERT_EQ(parseSimpleAttribute(c.text, name, values), c.simple) << c.text;
        if (c.simple) {
            AttributeString read;
            read.setName(name);
            for (int n = 1; n <= values.getNumElems(); ++n) {
                Str value;
                values.getNthElem(n, value);
                // The attribute rebuilt from the direct reader has the default qualifier and
                // markers, so Describe can compare it with the parser's single attribute field by
                // field.
                read.push(value);
            }
            EXPECT_EQ(result, 1) << c.text;
            EXPECT_EQ(parsed, std::vector<std::string>{Describe(read)}) << c.text;
        } else {
            EXPECT_STREQ(name.ptr(), "stale") << c.text;
            EXPECT_EQ(values.getNumElems(), 0) << c.text;
        }
        // fromString takes everything but the compulsory marker.
        AttributeString attribute;
        attribute.fromString(c.text);
        // Failed parses and texts with several attributes have no single reference, so fromString
        // is checked only where the parser produced exactly one attribute.
        if (parsed.size() == 1) {
            SimpleStorage<AttributeString> set(10, 10);
            parseAttributeStrings(c.text, set, 1);
            void* item = nullptr;
            set.SimpleStorageBase::getNthElem(1, item);
            EXPECT_EQ(Describe(attribute, false),
                      Describe(*static_cast<AttributeString*>(item), false))
                << c.text;
        }
    }
}

} // namespace
