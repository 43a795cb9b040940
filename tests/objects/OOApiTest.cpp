// The flat object interface against the server simulator: names, create, attributes, delete
// and print round trips on plain texts, each interface talking to its own server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JobSimulator.h"
#include "OOApi.h"
#include "TraceCapture.h"

namespace
{

// Path of the object data each fixture's simulator is loaded from; QUEUE and PRINTER are the class
// names passed to the flat interface below.
const char* const DATA = XN_SOURCE_DIR "/tests/objects/data/ooapi-objects.txt";
const Str QUEUE("1.2.840.113554.1.1.3.51");
const Str PRINTER("1.0.10175.1.3.2");

// Each test gets its own JobSimulator loaded from DATA and started in SetUp; the ASSERT there ends
// the test before its body runs if the server cannot start.
class OOApiTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()); }

    // Each call builds a new interface aimed at the loopback address and this fixture's simulator
    // port, given as text.
    OOApi api() { return OOApi(Str("127.0.0.1"), Str(sim.portText().c_str())); }

    // Hands getObjectNames an array of capacity entries, all preset to "unset", with count
    // carrying the capacity in and the number filled out. A return other than 1 must leave count
    // at -1, and the helper then returns the single entry "<failed>", which compares unequal to
    // any real list. A capacity of zero or less still gets a one-entry array.
    std::vector<std::string> names(OOApi& flat, const Str& cls, int kind, int capacity = 8)
    {
        std::vector<Str> out(capacity > 0 ? capacity : 1, Str("unset"));
        int count = capacity;
        if (flat.getObjectNames(cls, kind, out.data(), count) != 1) {
            EXPECT_EQ(count, -1);
            return {"<failed>"};
        }
        std::vector<std::string> listed;
        // Only the first count entries are read; any entries past them keep "unset" and are
        // ignored.
        for (int i = 0; i < count; ++i)
            listed.push_back(out[i].ptr());
        return listed;
    }

    JobSimulator sim{DATA};
};

// Builds attribute texts in the given order with add; list below does the same with
// SimpleList::insert, for printJob's two list arguments.
SimpleStorage<Str> texts(std::initializer_list<const char*> items)
{
    SimpleStorage<Str> out;
    for (const char* item : items)
        out.add(Str(item));
    return out;
}

SimpleList<Str> list(std::initializer_list<const char*> items)
{
    SimpleList<Str> out;
    for (const char* item : items)
        out.insert(Str(item));
    return out;
}

TEST_F(OOApiTest, NamesOfQueuesAndOfEachKindOfPrinter)
{
    OOApi flat = api();
    // Kind 0 and kind 1 of the printer class give different lists, and the queue class answers
    // kind 1 as well.
    EXPECT_EQ(names(flat, PRINTER, 0), (std::vector<std::string>{"lp1", "lp2"}));
    EXPECT_EQ(names(flat, PRINTER, 1), (std::vector<std::string>{"pp1"}));
    EXPECT_EQ(names(flat, QUEUE, 1), (std::vector<std::string>{"q1"}));
    // The proxies keep their requested attributes for every later search.
    EXPECT_EQ(names(flat, PRINTER, 0), (std::vector<std::string>{"lp1", "lp2"}));
    EXPECT_EQ(names(flat, QUEUE, 0), (std::vector<std::string>{"q1"}));
    // Every names call above sent one request under code 7, five in all, including the repeated
    // one; each must still carry the same attribute name.
    int finds = 0;
    for (const auto& [code, text] : sim.requests()) {
        if (code != 7)
            continue;
        ++finds;
        EXPECT_NE(text.find("1.3.57.0.4.3.3.999.7"), std::string::npos) << text;
    }
    EXPECT_EQ(finds, 5);

    // Too small an array: nothing is filled.
    std::vector<Str> one(1, Str("unset"));
    int count = 1;
    // Two printers exist but only one slot is offered: the call returns 0, sets count to -1 and
    // writes nothing into the slot.
    EXPECT_EQ(flat.getObjectNames(PRINTER, 0, one.data(), count), 0);
    EXPECT_EQ(count, -1);
    EXPECT_STREQ(one[0].ptr(), "unset");
    count = 1;
    EXPECT_EQ(flat.getObjectNames(Str("1.0.10175.1.3.3"), 0, one.data(), count), 0);
    EXPECT_EQ(count, -1);
}

TEST_F(OOApiTest, CreateReadAndDeleteAQueue)
{
    OOApi flat = api();
    const Str created = flat.createObject(
        QUEUE, Str("q2"),
        texts({"1.2.840.113554.1.1.3.51.0 = q2", "1.0.10175.1.3.0.1 = 'second queue'"}), 1);
    EXPECT_STREQ(created.ptr(), "");
    EXPECT_EQ(names(flat, QUEUE, 0), (std::vector<std::string>{"q1", "q2"}));

    // Of three requested attributes the server holds two: two lines, nothing for the third.
    const Str requested[] = {Str("1.2.840.113554.1.1.3.51.0"), Str("1.0.10175.1.3.0.99"),
                             Str("1.0.10175.1.3.0.1")};
    Str message;
    // Of the three names asked for, the value of the middle one is absent: the result joins the
    // two found lines with a newline, has no trailing newline, and writes each value quoted after
    // "=  ".
    const Str decimal = flat.getDecimalOIDAttributes(QUEUE, Str("q2"), requested, 3, message);
    EXPECT_STREQ(decimal.ptr(),
                 "1.2.840.113554.1.1.3.51.0 =  \"q2\"\n1.0.10175.1.3.0.1 =  \"second queue\"")
        << message.ptr();
    const Str all = flat.getAttributes(QUEUE, Str("q2"), message);
    EXPECT_NE(std::string(all.ptr()).find("second queue"), std::string::npos) << message.ptr();
    // Only the first requested name is asked for here (count 1), and the server object s1 does not
    // hold it, so the result is empty.
    const Str server = flat.getAttributes(Str("1.0.10175.1.3.3"), Str("s1"), requested, 1, message);
    EXPECT_STREQ(server.ptr(), "") << "the server holds none of them";

    EXPECT_STREQ(flat.deleteObject(QUEUE, Str("q2")).ptr(), "");
    EXPECT_EQ(names(flat, QUEUE, 0), (std::vector<std::string>{"q1"}));
    // After the delete, the same read returns empty text and the message names the missing queue.
    EXPECT_STREQ(flat.getDecimalOIDAttributes(QUEUE, Str("q2"), requested, 3, message).ptr(), "");
    EXPECT_NE(std::string(message.ptr()).find("q2"), std::string::npos) << message.ptr();
}

TEST_F(OOApiTest, FailedCreateIsNotEnabledAndDeleteLeavesThePrinterProxyUnnamed)
{
    OOApi flat = api();
    // Creating a queue whose name q1 already exists fails with text naming it; a request under
    // code 2 was still sent, but none under code 5 followed.
    const Str refused = flat.createObject(QUEUE, Str("q1"), texts({}), 1);
    EXPECT_NE(std::string(refused.ptr()).find("q1"), std::string::npos) << refused.ptr();
    EXPECT_EQ(sim.lastRequest(2).empty(), false);
    EXPECT_TRUE(sim.lastRequest(5).empty()) << "no enable after a failed create";

    // Deleting lp2 sends a code 3 request naming it and returns empty text.
    EXPECT_STREQ(flat.deleteObject(PRINTER, Str("lp2")).ptr(), "");
    EXPECT_NE(sim.lastRequest(3).find("lp2"), std::string::npos);
    EXPECT_EQ(names(flat, PRINTER, 0), (std::vector<std::string>{"lp1"}));
    // The search through the physical printers' proxy no longer names the deleted printer.
    EXPECT_EQ(names(flat, PRINTER, 1), (std::vector<std::string>{"pp1"}));
    EXPECT_EQ(sim.lastRequest(7).find("lp2"), std::string::npos) << sim.lastRequest(7);
}

TEST_F(OOApiTest, RefusedClassesAndAttributesSendNothing)
{
    OOApi flat = api();
    // An unknown class is refused with a fixed message and no connection; so is an attribute list
    // whose second text is empty, counted from 1.
    EXPECT_STREQ(flat.createObject(Str("x.y"), Str("n"), texts({}), 0).ptr(),
                 "Unrecognized object class: x.y");
    EXPECT_STREQ(flat.deleteObject(Str("x.y"), Str("n")).ptr(), "Unrecognized object class: x.y");
    EXPECT_STREQ(flat.createObject(QUEUE, Str("q3"), texts({"a = 1", ""}), 1).ptr(),
                 "Unable to create attribute 2");
    Str message;
    EXPECT_STREQ(flat.getAttributes(Str("x.y"), Str("n"), message).ptr(), "");
    // None of the four refused calls above reached the simulator.
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(OOApiTest, PrintJobSendsTheFileAndReturnsTheJobId)
{
    OOApi flat = api();
    // clientFile writes the content and returns its path; printJob returns 1 on success and fills
    // id.
    const std::string file = sim.clientFile("report.txt", "report content\n");
    Str id, message;
    ASSERT_EQ(flat.printJob(Str("lp1"), Str(file.c_str()), id, message), 1) << message.ptr();
    EXPECT_FALSE(id.isEmpty());
    ASSERT_EQ(sim.uploads().size(), 1u);
    EXPECT_EQ(sim.uploads()[0].bytes, "report content\n");

    // A second print with two attribute lists gets a different job id, and in the code 10 request
    // the first list's text comes before the second list's attribute name.
    Str second;
    ASSERT_EQ(flat.printJob(Str("lp1"), Str(file.c_str()), second, message,
                            list({"1.0.10175.1.3.1.1 = 'named job'"}),
                            list({"1.0.10175.1.3.1.107 = 4"})),
              1)
        << message.ptr();
    EXPECT_STRNE(second.ptr(), id.ptr());
    const std::string request = sim.lastRequest(10);
    EXPECT_NE(request.find("named job"), std::string::npos);
    EXPECT_LT(request.find("named job"), request.find("1.0.10175.1.3.1.107"));

    // A server failure: no such printer.
    EXPECT_EQ(flat.printJob(Str("nosuch"), Str(file.c_str()), id, message), 0);
    EXPECT_TRUE(id.isEmpty());
    EXPECT_NE(std::string(message.ptr()).find("nosuch"), std::string::npos);

    // Attribute text that cannot be read: nothing is sent.
    const std::size_t before = sim.requests().size();
    // A list holding an empty text cannot be read, so printJob returns 0 before any request is
    // made.
    EXPECT_EQ(flat.printJob(Str("lp1"), Str(file.c_str()), id, message, list({""}), list({})), 0);
    EXPECT_EQ(sim.requests().size(), before);

    // A reply that names no job is no success, with or without text.
    for (const std::string& reply : {"rule command 10\nfile 3 " + file + "\nout accepted\n",
                                     "rule command 10\nfile 3 " + file + "\n"}) {
        sim.sim.setScript(reply);
        id = "stale";
        EXPECT_EQ(flat.printJob(Str("lp1"), Str(file.c_str()), id, message), 0) << reply;
        EXPECT_TRUE(id.isEmpty()) << reply;
        EXPECT_NE(std::string(message.ptr()).find("named no job"), std::string::npos)
            << message.ptr();
    }

    // Nor is a reply for which the document never left: the server did not ask for it.
    sim.sim.setScript("rule command 10\nout accepted\n");
    id = "stale";
    EXPECT_EQ(flat.printJob(Str("lp1"), Str(file.c_str()), id, message), 0);
    EXPECT_TRUE(id.isEmpty());
    EXPECT_EQ(std::string(message.ptr()), "The server did not ask for the document " + file +
                                              ": it was not sent, so it is not printed.");
}

TEST_F(OOApiTest, EachInterfaceTalksToItsOwnServer)
{
    // A second simulator on its own port; each interface keeps the server it was built with, so
    // the first print reaches only sim and the second interface's search reaches only other.
    JobSimulator other{DATA};
    ASSERT_TRUE(other.start());
    OOApi first = api();
    OOApi second(Str("127.0.0.1"), Str(other.portText().c_str()));
    const std::string file = sim.clientFile("a.txt", "for the first server");
    Str id, message;
    // The second interface was made last; the first still prints on its own server.
    ASSERT_EQ(first.printJob(Str("lp1"), Str(file.c_str()), id, message), 1) << message.ptr();
    EXPECT_EQ(sim.uploads().size(), 1u);
    EXPECT_TRUE(other.uploads().empty());
    EXPECT_EQ(names(second, QUEUE, 0), (std::vector<std::string>{"q1"}));
    EXPECT_FALSE(other.requests().empty());
}

// Each operation writes its entry and exit under its own name, once: one operation serving
// through another leaves no trace of the other.
TEST(OOApiTrace, OperationsTraceTheirEntryAndExit)
{
    // TraceCapture gathers the lines traced under "TCNT"; the interface aims at port 1, but both
    // calls name the unknown class "x.y" and return before any connection. The expected lines show
    // the three-argument getAttributes tracing as "(all)" and deleteObject tracing only itself.
    TraceCapture trace("TCNT");
    OOApi flat(Str("127.0.0.1"), Str("1"));
    // Classes the interface does not serve: nothing is sent.
    Str message;
    flat.getAttributes(Str("x.y"), Str("n"), message);
    flat.deleteObject(Str("x.y"), Str("n"));
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{
                                 "TCNT > OOApi::OOApi()",
                                 "TCNT < OOApi::OOApi()",
                                 "TCNT > OOApi::getAttributes(all)",
                                 "TCNT < OOApi::getAttributes(all)",
                                 "TCNT > OOApi::deleteObject()",
                                 "TCNT < OOApi::deleteObject()",
                             }));
}

} // namespace
