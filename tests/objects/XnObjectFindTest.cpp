// Finding objects against the print server simulator: the one-reply find by class, binding,
// names and filter, and the paged find with the context the caller passes back.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "FindFixture.h"
#include "ObjectItems.h"
#include "RuntimeLocale.h"
#include "XnJob.h"
#include "XnObject.h"

namespace
{

using Names = std::vector<std::string>;

// PRINTER, MEDIUM and JOB are passed as the class argument of each find, and each found object's
// class is compared against them.
const char* const PRINTER = "1.0.10175.1.3.2";
const char* const MEDIUM = "1.0.10175.1.3.4";
const char* const JOB = "1.0.10175.1.3.1";
// FILTER names the attribute whose pushed values carry the filter expression, and REQUESTED names
// the attribute that lists which attributes each found object should carry.
const char* const FILTER = "1.3.57.0.4.3.3.999.5";
const char* const REQUESTED = "1.3.57.0.4.3.3.999.7";

// Keeps the names in call order, because the named find sends one object line per name in exactly
// this order.
SimpleList<Str> nameList(std::initializer_list<const char*> names)
{
    SimpleList<Str> list;
    for (const char* n : names)
        list.insert(Str(n));
    return list;
}

// SetUp starts the simulator before every test, so each test sees a fresh server; ASSERT_TRUE
// aborts the test if it cannot start.
class XnObjectFind : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // Answers every find; requests(7) returns the text of each command-7 request it has received
    // so far, oldest first, which the tests compare byte for byte.
    FindFixture server;
    // Receives the objects each find allocates; the tests release it between calls so counts and
    // names belong to one call only.
    SimpleStorage<XnObject*> found;
    Str message;

    // Releases whatever a test left in found, so a test that stops at a failed ASSERT does not
    // leak its objects.
    void TearDown() override { FindFixture::release(found); }
};

} // namespace

TEST_F(XnObjectFind, OneReplyFindsByClassBindingAndFilter)
{
    // Each row gives a class, a binding, filter text, the attribute that holds object names, and
    // the names expected back in reply order.
    struct Row {
        const char* cls;
        const char* binding;
        const char* filter; // empty: no filter
        const char* nameAttribute;
        Names names;
    } rows[] = {
        {PRINTER, "s1", "", "1.0.10175.1.3.2.0", {"p1", "p2"}},
        {PRINTER, "s1", "(1.0.10175.1.3.2.5 == 1.3.57.0.4.3.6.999.8)", "1.0.10175.1.3.2.0", {"p1"}},
        {PRINTER,
         "s1",
         "((1.3.57.0.4.3.3.2.119==*) && (1.0.10175.1.3.2.0==p2))",
         "1.0.10175.1.3.2.0",
         {"p2"}},
        {MEDIUM,
         "s1",
         "1.0.10175.1.3.4.0==m*",
         "1.0.10175.1.3.4.0",
         {"m1", "m2", "m3", "m4", "m5"}},
        {JOB,
         "*",
         "(1.0.10175.1.3.1.43==p1) && (1.0.10175.1.3.1.2=*'alice@')",
         "1.0.10175.1.3.1.0",
         {"1"}},
        {JOB,
         "*",
         "1.0.10175.1.3.1.2=*'alice@' || 1.0.10175.1.3.1.0==2",
         "1.0.10175.1.3.1.0",
         {"1", "2", "3"}},
        {PRINTER, "s1", "1.0.10175.1.3.2.0==nothing", "1.0.10175.1.3.2.0", {}},
    };
    // The last row expects rc 0 with no names, so a filter that matches nothing is not a failure.
    for (const Row& row : rows) {
        // A fresh filter attribute for each row; an empty filter string leaves it with no values
        // instead of pushing an empty value.
        AttributeString filter = attr(FILTER);
        if (*row.filter)
            filter.push(Str(row.filter));
        EXPECT_EQ(XnObject::findObjects(Str(row.cls), Str(row.binding), filter,
                                        attr(REQUESTED, {row.nameAttribute}), found, message, 0),
                  0)
            << row.filter << ": " << message.ptr();
        // values reads the name attribute of each stored object in storage order, so the
        // comparison also checks reply order.
        EXPECT_EQ(FindFixture::values(found, row.nameAttribute), row.names) << row.filter;
        // Only the requested attributes come back.
        for (int i = 1; i <= found.getNumElems(); ++i) {
            XnObject* o = nullptr;
            found.getNthElem(i, o);
            EXPECT_STREQ(o->getObjectClasss().ptr(), row.cls);
            // Exactly one attribute, because REQUESTED lists only the name attribute of the row.
            EXPECT_EQ(o->getNumAttributes(), 1) << row.filter;
        }
        // Empties the storage before the next row, so its names are not mixed with this row's.
        FindFixture::release(found);
    }
}

TEST_F(XnObjectFind, JobsComeWithTheirDocuments)
{
    // Binding p1 with an empty requested list returns every job on p1.
    ASSERT_EQ(XnObject::findObjects(Str(JOB), Str("p1"), attr(FILTER), attr(REQUESTED), found,
                                    message, 0),
              0)
        << message.ptr();
    ASSERT_EQ(found.getNumElems(), 2);
    // Document counts in reply order: the first job holds two documents and the second holds none.
    const int documents[] = {2, 0};
    for (int i = 1; i <= 2; ++i) {
        XnObject* o = nullptr;
        found.getNthElem(i, o);
        // The find builds XnJob objects for the job class, not plain XnObject, which is what lets
        // them carry documents.
        auto* job = dynamic_cast<XnJob*>(o);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->getNumDocuments(), documents[i - 1]);
    }
}

TEST_F(XnObjectFind, NamedObjectsAreAskedForInListOrder)
{
    // The last argument is 1 here; the expected request below differs from the 0-argument requests
    // later in this file by one line after zU.
    ASSERT_EQ(XnObject::findObjects(Str(MEDIUM), nameList({"m4", "m2", "m5"}), attr(FILTER),
                                    attr(REQUESTED, {"1.0.10175.1.3.4.0"}), found, message, 1),
              0)
        << message.ptr();
    EXPECT_EQ(FindFixture::values(found, "1.0.10175.1.3.4.0"), (Names{"m4", "m2", "m5"}));
    // Only one command-7 request has been sent so far in this test, and this one call produced it.
    std::vector<std::string> sent = server.requests(7);
    ASSERT_EQ(sent.size(), 1u);
    const std::string& text = sent[0];
    // Everything behind the identity lines, byte for byte; now = 1 asks for the "now" line.
    const auto cls = text.find("zc");
    ASSERT_NE(cls, std::string::npos);
    // The recorded request ends with its terminating NUL byte, hence the appended '\0'. The
    // requested-attribute line appears because REQUESTED carries a value here.
    EXPECT_EQ(text.substr(cls), std::string("zc1.0.10175.1.3.4\n"
                                            "zx1.3.57.0.4.3.3.999.7 =  \"1.0.10175.1.3.4.0\"\n"
                                            "zx1.3.57.0.4.3.3.999.4=1.3.57.0.4.3.6.999.6\n"
                                            "zs1.3.57.0.4.3.6.999.5\n"
                                            "zU\n"
                                            "zx1.3.57.0.4.3.3.999.9=1.2.840.113554.1.1.6.213.0\n"
                                            "zOm4\nzOm2\nzOm5\n") +
                                    '\0');

    // An empty list sends nothing.
    FindFixture::release(found);
    // An empty name list returns 0 and stores nothing.
    EXPECT_EQ(XnObject::findObjects(Str(MEDIUM), SimpleList<Str>(), attr(FILTER), attr(REQUESTED),
                                    found, message, 0),
              0);
    EXPECT_EQ(found.getNumElems(), 0);
    // The count is still 1, which shows that the empty list sent no request at all.
    EXPECT_EQ(server.requests(7).size(), 1u);

    // An empty name keeps its own object line, wherever it stands in the list.
    const struct {
        Names names;
        const char* lines;
    } rows[] = {
        {{"", "m2"}, "zO\nzOm2\n"},
        {{"m2", ""}, "zOm2\nzO\n"},
        {{"", ""}, "zO\nzO\n"},
    };
    // The return code is not checked here. Each call adds one request, and only the part after
    // "zU\n" of the newest one is compared.
    for (const auto& row : rows) {
        SimpleList<Str> names;
        for (const std::string& n : row.names)
            names.insert(Str(n.c_str()));
        XnObject::findObjects(Str(MEDIUM), names, attr(FILTER), attr(REQUESTED), found, message, 0);
        FindFixture::release(found);
        sent = server.requests(7);
        const std::string& last = sent.back();
        // The +3 skips the "zU\n" marker itself. For example, names {"m2", ""} must leave exactly
        // "zOm2\nzO\n" plus the NUL.
        EXPECT_EQ(last.substr(last.find("zU\n") + 3), std::string(row.lines) + '\0') << row.lines;
    }
}

TEST_F(XnObjectFind, UnreadableReplyIsAFailure)
{
    // The last line has no line feed, so the reply cannot be split into attributes.
    server.simulator().setScript("rule command 7\n  out p1\\n1.0.10175.1.3.2.0 = p1\n");
    // Cleared first, so the non-empty check below proves this call wrote the error text.
    message = "";
    int rc = XnObject::findObjects(Str(PRINTER), Str("s1"), attr(FILTER), attr(REQUESTED), found,
                                   message, 0);
    EXPECT_NE(rc, 0);
    EXPECT_FALSE(message.isEmpty());
    // Nothing is stored from an unreadable reply, not even the objects that came before the bad
    // line.
    EXPECT_EQ(found.getNumElems(), 0);
}

TEST_F(XnObjectFind, PagesArriveUntilTheEndMessage)
{
    // total and chunkSize are in/out parameters. The chunk size asked for, 2, is sent as the
    // "zVCHUNKSIZE=2" line and comes back unchanged.
    int total = 0, chunkSize = 2;
    // A null context starts a new sequence. The find keeps it non-null while pages remain and sets
    // it back to null on the call that meets the end.
    void* context = nullptr;
    // Further selections travel as one attribute line of their own.
    SimpleList<AttributeString> more;
    more.insert(attr("1.0.10175.1.3.4.9", {"a"}));
    more.insert(attr("1.0.10175.1.3.4.10", {"b"}));
    const AttributeString requested = attr(REQUESTED, {"1.0.10175.1.3.4.0"});
    std::vector<Names> pages;
    // The chunk number is 1 on the first call and rises by one on each later call.
    int chunk = 1;
    // The bound of 10 stops the loop if the context never returns to null.
    for (; chunk < 10; ++chunk) {
        ASSERT_EQ(XnObject::findObjects(Str(MEDIUM), Str("s1"), attr(FILTER), more, requested,
                                        found, chunk, total, chunkSize, context, message, 0),
                  0)
            << chunk << ": " << message.ptr();
        // The call that meets the end message returns 0 with the context null and nothing stored,
        // so it adds no page.
        if (!context)
            break;
        pages.push_back(FindFixture::values(found, "1.0.10175.1.3.4.0"));
        // The caller takes the objects before the next page empties the storage.
        FindFixture::release(found);
    }
    // total counts all five media across the pages, not just one page.
    EXPECT_EQ(total, 5);
    EXPECT_EQ(chunkSize, 2);
    // Five media at two per page: m1 and m2, then m3 and m4, then m5 alone.
    EXPECT_EQ(pages, (std::vector<Names>{{"m1", "m2"}, {"m3", "m4"}, {"m5"}}));
    EXPECT_EQ(chunk, 4); // the end message came on the fourth call
    EXPECT_EQ(found.getNumElems(), 0);
    // Four calls sent a single request, so the later pages are read from the same reply without
    // asking again.
    ASSERT_EQ(server.requests(7).size(), 1u);
    const std::string sent = server.requests(7)[0];
    const auto cls = sent.find("zc");
    ASSERT_NE(cls, std::string::npos);
    // The joined selections come first as one zx line, each value quoted and followed by a space.
    // The binding "s1" becomes the object line "zOs1:".
    EXPECT_EQ(sent.substr(cls),
              std::string("zc1.0.10175.1.3.4\n"
                          "zx1.0.10175.1.3.4.9 =  \"a\" 1.0.10175.1.3.4.10 =  \"b\" \n"
                          "zx1.3.57.0.4.3.3.999.7 =  \"1.0.10175.1.3.4.0\"\n"
                          "zx1.3.57.0.4.3.3.999.4=1.3.57.0.4.3.6.999.6\n"
                          "zs1.3.57.0.4.3.6.999.5\n"
                          "zVCHUNKSIZE=2\n"
                          "zU\n"
                          "zOs1:\n") +
                  '\0');

    // After the end there is nothing to continue.
    EXPECT_EQ(XnObject::findObjects(Str(MEDIUM), Str("s1"), attr(FILTER), more, requested, found, 2,
                                    total, chunkSize, context, message, 0),
              4);
}

TEST_F(XnObjectFind, NamedPagesAndTheirEnd)
{
    int total = 0, chunkSize = 1;
    void* context = nullptr;
    SimpleList<AttributeString> more;
    const AttributeString requested = attr(REQUESTED, {"1.0.10175.1.3.2.0"});
    // Two names with a chunk size of 1 give a total of 2, one object on the first page, and an
    // open context.
    ASSERT_EQ(XnObject::findObjects(Str(PRINTER), nameList({"p2", "p1"}), attr(FILTER), more,
                                    requested, found, 1, total, chunkSize, context, message, 0),
              0);
    EXPECT_EQ(total, 2);
    EXPECT_NE(context, nullptr);
    EXPECT_EQ(found.getNumElems(), 1);
    // An empty list on a first call sends nothing and leaves the context alone.
    void* kept = context;
    // The chunk number is 1 again, so this counts as a first call, yet the open context is kept
    // untouched.
    EXPECT_EQ(XnObject::findObjects(Str(PRINTER), SimpleList<Str>(), attr(FILTER), more, requested,
                                    found, 1, total, chunkSize, context, message, 0),
              0);
    EXPECT_EQ(context, kept);
    // Still one request, so the empty-list call sent nothing.
    EXPECT_EQ(server.requests(7).size(), 1u);
    FindFixture::release(found);
    // Calls from chunk 2 on pass an empty list and still return 0 until the context closes, which
    // ends the loop.
    for (int chunk = 2; context && chunk < 10; ++chunk) {
        ASSERT_EQ(XnObject::findObjects(Str(PRINTER), SimpleList<Str>(), attr(FILTER), more,
                                        requested, found, chunk, total, chunkSize, context, message,
                                        0),
                  0);
        FindFixture::release(found);
    }
    // The context is null once the last page and the end have been read.
    EXPECT_EQ(context, nullptr);
}

// Paged answers the simulator's objects cannot give, scripted.
TEST_F(XnObjectFind, ScriptedPagingAnswers)
{
    // firstRc is compared exactly; a later count of -1 means that call must fail, whatever it
    // stores.
    struct Row {
        const char* name;
        const char* script;
        int firstRc;
        int firstCount;
        bool open; // context after the first call
        int total;
        int chunkSize;
        std::vector<int> laterCounts; // objects of each later call until the context ends
        // Worked example from "two announcements add up": the first call gives 1 object and a
        // total of 1, the second gives 2 objects and a total of 1+2=3, and the third gives 0
        // objects and closes the context.
        int finalTotal;
    } rows[] = {
        {"no announcement: all at once",
         "rule command 7\n  out a\\n1.0.10175.1.3.2.0 = x\\nb\\n1.0.10175.1.3.2.0 = y\\n\n",
         0,
         2,
         true,
         2,
         2,
         {0},
         2},
        {"zero announced ends at once",
         "rule command 7\n  out TOTAL_OBJECTS=0\\n\n",
         0,
         0,
         false,
         0,
         5,
         {},
         0},
        {"two announcements add up",
         "rule command 7\n  out TOTAL_OBJECTS=1\\n\n  out a\\n1.0.10175.1.3.2.0 = x\\n\n"
         "  out TOTAL_OBJECTS=2\\n\n  out b\\n1.0.10175.1.3.2.0 = y\\nc\\n1.0.10175.1.3.2.0 = "
         "z\\n\n",
         0,
         1,
         true,
         1,
         5,
         {2, 0},
         3},
        {"announced totals are held at the largest int",
         "rule command 7\n  out TOTAL_OBJECTS=2147483000\\n\n  out a\\n1.0.10175.1.3.2.0 = x\\n\n"
         "  out TOTAL_OBJECTS=99999999999999999999\\n\n  out b\\n1.0.10175.1.3.2.0 = y\\n\n",
         0,
         1,
         true,
         2147483000,
         5,
         {1, 0},
         INT_MAX},
        {"error text on the first page closes it",
         "rule command 7\n  err 5010-100 refused\\n\n",
         2,
         0,
         false,
         0,
         5,
         {},
         0},
        {"an unreadable first page closes it",
         "rule command 7\n  out TOTAL_OBJECTS=1\\n\n  out a\\n1.0.10175.1.3.2.0 = x\n",
         1,
         0,
         false,
         1,
         5,
         {},
         1},
        // The page after an announcement must come: error text, a lost connection or the
        // announcement of a later page without its page fail the call and end the sequence.
        {"error text after the announcement",
         "rule command 7\n  out TOTAL_OBJECTS=3\\n\n  err no page\\n\n",
         2,
         0,
         false,
         3,
         5,
         {},
         3},
        {"the connection lost after the announcement",
         "rule command 7\n  out TOTAL_OBJECTS=3\\n\n  close\n",
         -1,
         0,
         false,
         3,
         5,
         {},
         3},
        {"a later announcement without its page",
         "rule command 7\n  out TOTAL_OBJECTS=1\\n\n  out a\\n1.0.10175.1.3.2.0 = x\\n\n"
         "  out TOTAL_OBJECTS=3\\n\n  close\n",
         0,
         1,
         true,
         1,
         5,
         {-1},
         4},
        {"an unreadable later page ends the sequence",
         "rule command 7\n  out TOTAL_OBJECTS=2\\n\n  out a\\n1.0.10175.1.3.2.0 = x\\n\n"
         "  out b\\n1.0.10175.1.3.2.0 = y\n",
         0,
         1,
         true,
         2,
         5,
         {-1},
         2},
    };
    // Each row resets total, chunkSize, context and message, so nothing from the previous row's
    // sequence carries over.
    for (const Row& row : rows) {
        server.simulator().setScript(row.script);
        int total = 0, chunkSize = 5;
        void* context = nullptr;
        SimpleList<AttributeString> more;
        message = "";
        EXPECT_EQ(XnObject::findObjects(Str(PRINTER), Str("s1"), attr(FILTER), more,
                                        attr(REQUESTED), found, 1, total, chunkSize, context,
                                        message, 0),
                  row.firstRc)
            << row.name;
        EXPECT_EQ(found.getNumElems(), row.firstCount) << row.name;
        // "all at once" shows that a reply with no announcement still leaves the context open,
        // with total and chunkSize both set to the 2 objects received.
        EXPECT_EQ(context != nullptr, row.open) << row.name;
        EXPECT_EQ(total, row.total) << row.name;
        // chunkSize is checked only when the first call succeeds; in the failing rows it is not
        // compared at all.
        if (row.firstRc == 0) {
            EXPECT_EQ(chunkSize, row.chunkSize) << row.name;
        }
        FindFixture::release(found);
        // Each later call passes chunk 2 and continues from the context the previous call left.
        for (int expected : row.laterCounts) {
            ASSERT_NE(context, nullptr) << row.name;
            int rc =
                XnObject::findObjects(Str(PRINTER), Str("s1"), attr(FILTER), more, attr(REQUESTED),
                                      found, 2, total, chunkSize, context, message, 0);
            if (expected < 0) {
                EXPECT_NE(rc, 0) << row.name;
            } else {
                EXPECT_EQ(rc, 0) << row.name;
                EXPECT_EQ(found.getNumElems(), expected) << row.name;
            }
            FindFixture::release(found);
        }
        // Every row ends closed: either a failure closed the context, or the last later call met
        // the end.
        EXPECT_EQ(context, nullptr) << row.name;
        // finalTotal keeps what the announcements added even when the sequence failed. For
        // example, 1 plus the later 3 gives 4.
        EXPECT_EQ(total, row.finalTotal) << row.name;
    }
}

// The query object of a paged call is gone when the next call serves the connection, so the
// connection must not report progress to it (an upload would).
TEST_F(XnObjectFind, ALaterPageThatAsksForAFileReportsToNobody)
{
    // The file is placed in the simulator's own directory so its script can name it in a file
    // step.
    const std::string path = server.simulator().directory() + "/upload.txt";
    {
        std::ofstream file(path);
        file << "content\n";
    }
    // Script: an announcement of 2, one page with one object, then a file step with result 3 where
    // the second page would be.
    server.simulator().setScript("rule command 7\n  out TOTAL_OBJECTS=2\\n\n"
                                 "  out a\\n1.0.10175.1.3.2.0 = x\\n\n  file 3 " +
                                 path + "\n");
    // With a chunk size of 1, the first page holds the single object and the context stays open.
    int total = 0, chunkSize = 1;
    void* context = nullptr;
    SimpleList<AttributeString> more;
    ASSERT_EQ(XnObject::findObjects(Str(PRINTER), Str("s1"), attr(FILTER), more, attr(REQUESTED),
                                    found, 1, total, chunkSize, context, message, 0),
              0);
    ASSERT_NE(context, nullptr);
    FindFixture::release(found);
    // Not a page: the sequence ends with the file request's result.
    EXPECT_EQ(XnObject::findObjects(Str(PRINTER), Str("s1"), attr(FILTER), more, attr(REQUESTED),
                                    found, 2, total, chunkSize, context, message, 0),
              3);
    // The file step closed the sequence and stored no objects.
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(found.getNumElems(), 0);
    // The simulator logged the upload, so the file was served during the second call even though
    // no query object remained.
    EXPECT_NE(server.simulator().waitForLog("upload "), "");
}

// The object lines of a named find, byte for byte, for names a user may type or a file may hold:
// each name its own "zO" line in list order; a name holding the join splits where it holds it;
// any other line feed refuses the request. Under a multibyte locale the names split the same.
TEST_F(XnObjectFind, NamedObjectLinesByteForByte)
{
    // The exact error text that each refused row must leave in message.
    const char* const refused = "request value of zO holds a line feed";
    // A rc of 316 means the request is refused before anything is sent, including the other names
    // in the list.
    const struct Row {
        const char* locale;
        Names names;
        int rc;
        const char* message;
        std::string lines; // behind "zU"; empty when nothing is sent
    } rows[] = {
        {"C", {}, 0, "", ""},
        {"C", {"m1"}, 0, "", "zOm1\n"},
        {"C", {""}, 0, "", std::string()}, // one empty name writes no object line
        {"C", {"m4", "m2", "m5"}, 0, "", "zOm4\nzOm2\nzOm5\n"},
        {"C",
         {"a b", "q\"u'o", "x:y", "zOzO", "s1:m2", " "},
         0,
         "",
         "zOa b\nzOq\"u'o\nzOx:y\nzOzOzO\nzOs1:m2\nzO \n"},
        {"C", {"a\nzOb", "c"}, 0, "", "zOa\nzOb\nzOc\n"},
        {"C", {"\nzOa"}, 0, "", "zO\nzOa\n"},
        {"C", {"a\nzO", ""}, 0, "", "zOa\nzO\nzO\n"},
        {"C", {"bad\nline", "m1"}, 316, refused, ""},
        {"C", {"m1", "a\n"}, 316, refused, ""},
        {"C", {"\n"}, 316, refused, ""},
        {"C", {"\xc3\xbc", "\xff\xfe", "\x81\x0a"}, 316, refused, ""},
        {"C", {"\xc3\xbc", "\xff\xfe"}, 0, "", "zO\xc3\xbc\nzO\xff\xfe\n"},
        {"C.UTF-8", {"m4", "m2"}, 0, "", "zOm4\nzOm2\n"},
        {"C.UTF-8",
         {"\xc3\xbcml", "\xe2\x82\xac", "a\nzO\xc3\xa9"},
         0,
         "",
         "zO\xc3\xbcml\nzO\xe2\x82\xac\nzOa\nzO\xc3\xa9\n"},
        {"C.UTF-8", {"\xff\xfe", "m1"}, 0, "", "zO\xff\xfe\nzOm1\n"},
        {"C.UTF-8", {"m1", "\xc3"}, 0, "", "zOm1\nzO\xc3\n"},
        {"C.UTF-8", {"bad\nline", "m1"}, 316, refused, ""},
    };
    // The label shows the locale, the first name and the list size, so a failing row can be found.
    for (const Row& row : rows) {
        const std::string label = std::string(row.locale) + ": " +
                                  (row.names.empty() ? "(none)" : row.names.front()) + " of " +
                                  std::to_string(row.names.size());
        // The locale is set before the call and put back to "C" right after it, before any EXPECT
        // can stop the row.
        ASSERT_TRUE(RuntimeLocale::set(row.locale)) << label;
        SimpleList<Str> names;
        for (const std::string& n : row.names)
            names.insert(Str(n.c_str()));
        // Taking the count first lets the check below tell whether this call sent a request.
        const size_t before = server.requests(7).size();
        message = "";
        const int rc = XnObject::findObjects(Str(MEDIUM), names, attr(FILTER), attr(REQUESTED),
                                             found, message, 0);
        FindFixture::release(found);
        RuntimeLocale::set("C");
        EXPECT_EQ(rc, row.rc) << label;
        EXPECT_STREQ(message.ptr(), row.message) << label;
        const std::vector<std::string> sent = server.requests(7);
        // A request is sent only when the call succeeds with a non-empty list; a refused list and
        // an empty list send nothing.
        const bool sends = row.rc == 0 && !row.names.empty();
        ASSERT_EQ(sent.size(), before + (sends ? 1 : 0)) << label;
        if (!sends)
            continue;
        const std::string& text = sent.back();
        const auto cls = text.find("zc");
        ASSERT_NE(cls, std::string::npos) << label;
        // With REQUESTED empty and a last argument of 0, there is no requested-attribute line and
        // nothing before the object lines besides the class, zx, zs and zU lines.
        EXPECT_EQ(text.substr(cls), std::string("zc1.0.10175.1.3.4\n"
                                                "zx1.3.57.0.4.3.3.999.4=1.3.57.0.4.3.6.999.6\n"
                                                "zs1.3.57.0.4.3.6.999.5\n"
                                                "zU\n") +
                                        row.lines + '\0')
            << label;
    }

    // A long list: every name once, in order.
    SimpleList<Str> names;
    std::string lines;
    // 3000 names check that a long list keeps every name once and in order, with no truncation or
    // reordering.
    for (int i = 1; i <= 3000; ++i) {
        const std::string name = "n" + std::to_string(i);
        names.insert(Str(name.c_str()));
        lines += "zO" + name + "\n";
    }
    ASSERT_EQ(
        XnObject::findObjects(Str(MEDIUM), names, attr(FILTER), attr(REQUESTED), found, message, 0),
        0)
        << message.ptr();
    const std::string text = server.requests(7).back();
    // The whole tail after "zU\n" is compared, so a single lost or moved name fails the test.
    EXPECT_EQ(text.substr(text.find("zU\n") + 3), lines + '\0');
}

// The server answers each named object once, in the order of the names; a name may carry its
// container ("s1:m3") or a "*" pattern, and an empty name stands for every object of the class.
TEST_F(XnObjectFind, NamedObjectsAreFoundOnceInNameOrder)
{
    // Each row gives names as sent and the names found, in reply order.
    const struct {
        const char* cls;
        const char* nameAttribute;
        Names names;
        Names found;
    } rows[] = {
        {MEDIUM, "1.0.10175.1.3.4.0", {"m4", "m2", "m4"}, {"m4", "m2"}},
        {MEDIUM, "1.0.10175.1.3.4.0", {"m*", "m2"}, {"m1", "m2", "m3", "m4", "m5"}},
        {MEDIUM, "1.0.10175.1.3.4.0", {"m2", "m*"}, {"m2", "m1", "m3", "m4", "m5"}},
        {MEDIUM, "1.0.10175.1.3.4.0", {"s1:m3", "s9:m1", "m1"}, {"m3", "m1"}},
        {MEDIUM, "1.0.10175.1.3.4.0", {"nosuch", "p1"}, {}},
        {MEDIUM, "1.0.10175.1.3.4.0", {"", "m5"}, {"m1", "m2", "m3", "m4", "m5"}},
        {MEDIUM, "1.0.10175.1.3.4.0", {"s9:m1", "m2"}, {"m2"}},
        {JOB, "1.0.10175.1.3.1.0", {"p1:3", "2", "p2:3", "1"}, {"2", "3", "1"}},
    };
    for (const auto& row : rows) {
        SimpleList<Str> names;
        for (const std::string& n : row.names)
            names.insert(Str(n.c_str()));
        ASSERT_EQ(XnObject::findObjects(Str(row.cls), names, attr(FILTER),
                                        attr(REQUESTED, {row.nameAttribute}), found, message, 0),
                  0)
            << message.ptr();
        // The first name labels the row, since the name list itself cannot be streamed.
        EXPECT_EQ(FindFixture::values(found, row.nameAttribute), row.found) << row.names.front();
        FindFixture::release(found);
    }
}
