// Reply text into raw attribute strings, into an object's attributes, and into the new objects
// of list and job replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimpleListIterator.h"
#include "XnDocument.h"
#include "XnJob.h"
#include "XnObject.h"
#include "XnPrinter.h"

namespace
{

// Makes the protected reply readers callable from the tests on an object of the printer class.
struct Reader : XnObject {
    Reader() : XnObject("1.0.10175.1.3.2") {}
    using XnObject::appendReturnedAttributes;
    using XnObject::ExtractRawAttributeStrings;
};

// result is the splitter's return value, 1 when the reply is readable and 0 when it is not; pieces
// holds the raw strings in reply order.
struct Raw {
    unsigned char result;
    std::vector<std::string> pieces;
};

Raw split(const std::string& reply)
{
    SimpleList<Str> list;
    // The list is filled inside the initializer, before the iterator below reads it.
    Raw raw{Reader::ExtractRawAttributeStrings(Str(reply.c_str()), list), {}};
    SimpleListIterator it(list);
    // The iterator yields null after the last string, which ends the loop.
    while (const Str* s = static_cast<const Str*>(it.next()))
        raw.pieces.push_back(s->ptr());
    return raw;
}

// Returns "<missing>" when the attribute is absent, which tells it apart from an attribute that is
// present with no values (an empty vector).
std::vector<std::string> values(const XnObject& o, const char* name)
{
    AttributeString a;
    std::vector<std::string> out;
    if (o.getAttribute(Str(name), a) != 0) {
        out.push_back("<missing>");
        return out;
    }
    Str v;
    for (int i = 1; i <= a.getNumValues(); ++i) {
        a.getNthValue(i, v);
        out.push_back(v.ptr());
    }
    return out;
}

AttributeString requested(std::initializer_list<const char*> names)
{
    AttributeString a;
    a.setName(Str("1.3.57.0.4.3.3.999.7"));
    for (const char* n : names)
        a.push(Str(n));
    return a;
}

// Owns what a reader put into a storage.
struct Objects {
    SimpleStorage<XnObject*> storage;
    ~Objects()
    {
        for (int i = 1; i <= storage.getNumElems(); ++i)
            delete at(i);
    }
    // The index is 1-based, like SimpleStorage.
    XnObject* at(int n) const
    {
        XnObject* o = nullptr;
        storage.getNthElem(n, o);
        return o;
    }
};

} // namespace

TEST(XnObjectReply, SplitsLinesIntoRawStrings)
{
    const struct {
        const char* reply;
        unsigned char result;
        std::vector<std::string> pieces;
    } rows[] = {
        {"", 1, {}},
        {"a = 1\n", 1, {"a = 1"}},
        {"a=1\n", 1, {"a=1"}},
        {"a =   1\n", 1, {"a = 1"}},
        {"name\n\nb=2\n", 1, {"name", "", "b=2"}},
        // An empty value's skip passes over the empty line behind it.
        {"a=\n\nb=2\n", 1, {"a=", "b=2"}},
        {"a = \"l1\nl2\"\nb = 'x\ny'\n", 1, {"a = \"l1\nl2\"", "b = 'x\ny'"}},
        {"a = \"say \\\"hi\\\" =\"\n", 1, {"a = \"say \\\"hi\\\" =\""}},
        {"a = 1", 0, {}},
        {"name", 0, {}},
        {"a=", 0, {}},
        {"a = \"open\n", 0, {}},
        {"a = x\\\\y \\#z \\q\n", 1, {"a = x\\y #z \\q"}},
        {"a = \"C:\\\\tmp\\\\\" '\\#'\n", 1, {"a = \"C:\\tmp\\\\\" '#'"}},
        {"a = 'x\\'\ny'\n", 1, {"a = 'x\\'\ny'"}},
        {"a\t=\t\"1\"\r\n", 1, {"a\t=\t\"1\"\r"}},
        // Inside quotes a doubled pair halves, but a pair right before the closing quote stays.
        {"a = \"a\\\\\\\\b\"\n", 1, {"a = \"a\\\\b\""}},
        {"a = \"x\\\\\"\nb=1\n", 1, {"a = \"x\\\\\"", "b=1"}},
    };
    for (const auto& row : rows) {
        Raw raw = split(row.reply);
        EXPECT_EQ(raw.result, row.result) << row.reply;
        if (row.result) {
            EXPECT_EQ(raw.pieces, row.pieces) << row.reply;
        }
        // A reply that is not all ASCII is split symbol by symbol, the same way.
        Raw wide = split(std::string("\xc3\xa9\n") + row.reply);
        EXPECT_EQ(wide.result, row.result) << row.reply;
        if (row.result) {
            // The extra first line adds one piece ahead of the row's own pieces.
            raw.pieces.insert(raw.pieces.begin(), "\xc3\xa9");
            EXPECT_EQ(wide.pieces, raw.pieces) << row.reply;
        }
    }
}

TEST(XnObjectReply, ReturnedAttributesKeepTheirValues)
{
    Reader r;
    // b holds two values, one quoted across a line feed; c's escaped quotes lose their
    // backslashes; d= has no value.
    ASSERT_EQ(r.appendReturnedAttributes(Str("a=1\nb = \"two\nlines\" 'x'\n"
                                             "c = \"say \\\"hi\\\"\"\nd=\n")),
              0);
    EXPECT_EQ(values(r, "a"), std::vector<std::string>{"1"});
    EXPECT_EQ(values(r, "b"), (std::vector<std::string>{"two\nlines", "x"}));
    EXPECT_EQ(values(r, "c"), std::vector<std::string>{"say \"hi\""});
    EXPECT_EQ(values(r, "d"), std::vector<std::string>{});
}

TEST(XnObjectReply, UnreadableReplyStoresNothingAndReportsIt)
{
    Reader r;
    // A reply whose last line has no line feed returns 1 and stores no attribute.
    EXPECT_EQ(r.appendReturnedAttributes(Str("a=1\nb=2")), 1);
    EXPECT_EQ(r.getNumAttributes(), 0);
    // An empty name line cannot become an attribute: what came before stays.
    EXPECT_EQ(r.appendReturnedAttributes(Str("a=1\n\n")), 1);
    EXPECT_EQ(values(r, "a"), std::vector<std::string>{"1"});
}

TEST(XnObjectReply, ListReplyMakesOneObjectPerNameLine)
{
    XnPrinter query;
    query.setUniqueAttribute(requested({"a", "b", "c"}));
    Objects out;
    // Each name line starts a new object, which receives every requested attribute; c is requested
    // but absent, so it is present with no values.
    ASSERT_EQ(query.appendObjects(requested({"a", "b", "c"}),
                                  Str("p1\na=1\nb = \"x\ny\"\np2\na=3\n"), out.storage),
              0);
    ASSERT_EQ(out.storage.getNumElems(), 2);
    // The query object itself gains no attributes from the reply.
    EXPECT_EQ(query.getNumAttributes(), 0);
    for (int i : {1, 2}) {
        XnObject* o = out.at(i);
        EXPECT_NE(dynamic_cast<XnPrinter*>(o), nullptr);
        EXPECT_EQ(o->getNumAttributes(), 3);
        EXPECT_EQ(values(*o, "c"), std::vector<std::string>{});
    }
    EXPECT_EQ(values(*out.at(1), "b"), std::vector<std::string>{"x\ny"});
    EXPECT_EQ(values(*out.at(2), "a"), std::vector<std::string>{"3"});
}

TEST(XnObjectReply, LeadingAttributeLinesMakeAnObjectWithoutRequestedAttributes)
{
    XnPrinter query;
    Objects out;
    // Attribute lines before any name line form an object with only those attributes, 1 here; the
    // named object p2 gets both requested attributes, 2.
    ASSERT_EQ(query.appendObjects(requested({"a", "b"}), Str("a=1\np2\nb=2\n"), out.storage), 0);
    ASSERT_EQ(out.storage.getNumElems(), 2);
    EXPECT_EQ(out.at(1)->getNumAttributes(), 1);
    EXPECT_EQ(out.at(2)->getNumAttributes(), 2);
}

TEST(XnObjectReply, BadLinesEndTheListWithoutLosingObjects)
{
    XnPrinter query;
    {
        // The object under construction is dropped (the sanitizer build checks for a leak).
        Objects out;
        // The bad "=" line returns 1 and drops the unfinished p2, but keeps p1.
        EXPECT_EQ(query.appendObjects(requested({"a"}), Str("p1\na=1\np2\n=\n"), out.storage), 1);
        EXPECT_EQ(out.storage.getNumElems(), 1);
    }
    {
        Objects out;
        EXPECT_EQ(query.appendObjects(requested({}), Str("a=1\nb=2"), out.storage), 1);
        EXPECT_EQ(out.storage.getNumElems(), 0);
    }
    {
        XnObject unknown("9.9.9");
        Objects out;
        // A class the reader cannot build returns 70 and stores nothing.
        EXPECT_EQ(unknown.appendObjects(requested({}), Str("p1\n"), out.storage), 70);
        EXPECT_EQ(out.storage.getNumElems(), 0);
    }
}

TEST(XnObjectReply, JobReplyGroupsDocumentsUnderTheirJobs)
{
    XnPrinter printer;
    Objects out;
    // "p:1" starts job 1, "p:1.1" and "p:1.2" add documents to it, "h.x:4" is a job line, and
    // "p:3.1" is a document with no job line before it.
    ASSERT_EQ(printer.appendJobObjects(requested({"r"}),
                                       Str("p:1\na=1\np:1.1\nb=2\np:1.2\nb=3\np:2\nh.x:4\n"
                                           "p:3.1\nb=4\n"),
                                       out.storage),
              0);
    ASSERT_EQ(out.storage.getNumElems(), 4);
    XnJob* first = dynamic_cast<XnJob*>(out.at(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(values(*first, "a"), std::vector<std::string>{"1"});
    ASSERT_EQ(first->getNumDocuments(), 2);
    XnDocument doc;
    // getNthDocument counts from 1, so 2 is the document holding b=3.
    ASSERT_EQ(first->getNthDocument(2, doc), 0);
    EXPECT_EQ(values(doc, "b"), std::vector<std::string>{"3"});
    // Documents get requested attributes too: r is present with no values.
    EXPECT_EQ(values(doc, "r"), std::vector<std::string>{});

    EXPECT_EQ(dynamic_cast<XnJob*>(out.at(2))->getNumDocuments(), 0);
    EXPECT_EQ(dynamic_cast<XnJob*>(out.at(3))->getNumDocuments(), 0);
    // A document with no job line before it starts a job with no attributes of its own.
    XnJob* last = dynamic_cast<XnJob*>(out.at(4));
    EXPECT_EQ(last->getNumAttributes(), 0);
    ASSERT_EQ(last->getNumDocuments(), 1);
}

TEST(XnObjectReply, BadJobLinesDropTheUnfinishedJob)
{
    XnPrinter printer;
    Objects out;
    EXPECT_EQ(
        printer.appendJobObjects(requested({}), Str("p:1\na=1\np:2\np:2.1\n=\n"), out.storage), 1);
    EXPECT_EQ(out.storage.getNumElems(), 1);
}
