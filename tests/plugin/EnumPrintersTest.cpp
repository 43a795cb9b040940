// EnumPrinters as an outside print host calls it: xnprinthost loads libluzeph.so by name and
// lists the printers of a simulated server into its records.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

#include "JobSimulator.h"
#include "PrintHost.h"
#include "TempWorkspace.h"

namespace
{

// One printer object for the simulator. lines are extra indented attribute lines, each ending in a
// line feed, appended as they are after the name line.
struct Printer {
    std::string name;
    std::string lines; // further attribute lines
};

// A server with these printers, started.
class PrinterServer
{
public:
    // The comma expression writes objects.txt before sim is built from its path. This works only
    // because data is declared before sim and so is constructed first.
    explicit PrinterServer(const std::vector<Printer>& printers)
        : sim((write(printers), data.path("objects.txt")))
    {
    }
    bool start() { return sim.start(); }
    std::string port() const { return sim.portText(); }
    int requests() const { return static_cast<int>(sim.requests().size()); }

    // Runs xnprinthost's enum entry against this server with room for count records. script
    // answers the message boxes that appear.
    PrintHostResult list(int count, const std::string& host = "127.0.0.1",
                         const std::vector<std::string>& script = {}) const
    {
        return runPrintHost({"enum", host, port(), std::to_string(count)}, script);
    }

    JobSimulator& simulator() { return sim; }

private:
    // Writes a server object s1 followed by one printer object per entry, each tied to s1. An
    // empty list gives a server with no printers.
    void write(const std::vector<Printer>& printers)
    {
        std::string text = "object id-oc-server s1\n    1.0.10175.1.3.3.0 = s1\n";
        for (const Printer& p : printers)
            text += "\nobject id-oc-printer " + p.name + " s1\n    1.0.10175.1.3.2.0 = " + p.name +
                    "\n" + p.lines;
        data.write("objects.txt", text);
    }

    TempWorkspace data;
    JobSimulator sim;
};

// The last line of a text that ends with a line feed, with its line feed.
std::string lastLine(const std::string& text)
{
    // Searching from size minus 2 skips the final line feed, so the one before it is found. For
    // "a\nb\n" the search starts at index 2, finds index 1 and returns "b\n". A text with a single
    // line has no earlier line feed and is returned whole.
    const std::size_t end = text.empty() ? 0 : text.rfind('\n', text.size() - 2);
    return end == std::string::npos ? text : text.substr(end + 1);
}

// The text the host prints for a record the entry point never wrote. Tests compare whole records
// with it.
const std::string Unset = "name=\"-\" location=\"-\" description=\"-\" state=-1";

std::vector<Printer> fivePrinters()
{
    std::vector<Printer> out;
    for (int i = 1; i <= 5; ++i)
        out.push_back({"p" + std::to_string(i), ""});
    return out;
}

TEST(EnumPrinters, ArrayTooSmallAsksForTheSizeThenFills)
{
    PrinterServer server(fivePrinters());
    ASSERT_TRUE(server.start());

    // Three slots for five printers gives result -1, count 0 and needed 5, and all three slots
    // stay untouched.
    PrintHostResult small = server.list(3);
    ASSERT_EQ(small.exitCode, 0) << small.err;
    EXPECT_EQ(small.field("result"), -1);
    EXPECT_EQ(small.field("count"), 0);
    EXPECT_EQ(small.field("needed"), 5);
    EXPECT_EQ(small.records, std::vector<std::string>(3, Unset)) << "nothing is written";

    // A count of exactly five and a count of seven both succeed. In the larger array, slots six
    // and seven stay Unset.
    for (int count : {5, 7}) {
        PrintHostResult enough = server.list(count);
        EXPECT_EQ(enough.field("result"), 0);
        EXPECT_EQ(enough.field("count"), 5);
        EXPECT_EQ(enough.field("needed"), 0);
        ASSERT_EQ(enough.records.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(enough.records[i].substr(0, 9), "name=\"p" + std::to_string(i + 1) + "\"");
        for (int i = 5; i < count; ++i)
            EXPECT_EQ(enough.records[i], Unset) << "records after the printers stay";
        EXPECT_TRUE(enough.boxes.empty());
    }
}

TEST(EnumPrinters, NoPrintersGiveZerosAndNoBox)
{
    PrinterServer server({});
    ASSERT_TRUE(server.start());
    PrintHostResult none = server.list(2);
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.field("result"), 0);
    EXPECT_EQ(none.field("count"), 0);
    EXPECT_EQ(none.field("needed"), 0);
    EXPECT_TRUE(none.boxes.empty()) << none.err;
    EXPECT_EQ(none.records, std::vector<std::string>(2, Unset));
}

TEST(EnumPrinters, RecordsTakeTextsAndStateCutToTheirFields)
{
    // 40 characters, of which the record's name field keeps the first 31.
    const std::string name40 = "n123456789012345678901234567890123456789";
    const std::string location70(70, 'L');
    // Characters of two UTF-16 units each: 63 units hold 31 of them and no half of another.
    const std::string printer = "\xF0\x9F\x96\xA8";
    std::string printers40;
    for (int i = 0; i < 40; ++i)
        printers40 += printer;
    // The expected records show where each line lands: 1.0.10175.1.3.2.2 fills location,
    // 1.0.10175.1.3.0.1 fills description, and 1.3.57.0.4.3.3.2.3 fills state. A state of "idle"
    // and a missing state both give 0, and escaped quotes come back unescaped.
    PrinterServer server({
        {"fax", "    1.3.57.0.4.3.3.2.3 = 1.3.57.0.4.1.6.529.6\n"
                "    1.0.10175.1.3.2.2 = \"Room \\\"5\\\"\"\n"},
        {"mail", "    1.3.57.0.4.3.3.2.3 = 1.3.57.0.4.1.6.529.7\n"
                 "    1.0.10175.1.3.0.1 = \"B\xC3\xBCro \xE2\x82\xAC\"\n"},
        {"idle", "    1.3.57.0.4.3.3.2.3 = idle\n"},
        {"nostate", "    1.0.10175.1.3.2.2 = \"\"\n"},
        {name40, "    1.0.10175.1.3.2.2 = " + location70 + "\n"},
        {"wide", "    1.0.10175.1.3.2.2 = \"x" + printers40 + "\"\n    1.0.10175.1.3.0.1 = \"" +
                     printers40 + "\"\n"},
    });
    ASSERT_TRUE(server.start());
    PrintHostResult listed = server.list(6);
    ASSERT_EQ(listed.field("result"), 0) << listed.err;
    // For "wide", the location is "x" plus 31 characters, 1 + 62 = 63 units, which fills the
    // 63-unit field exactly. The description holds only 31 characters, 62 units, because a 32nd
    // would reach 64.
    const std::vector<std::string> expected = {
        "name=\"fax\" location=\"Room \"5\"\" description=\"\" state=1",
        "name=\"mail\" location=\"\" description=\"B\xC3\xBCro \xE2\x82\xAC\" state=2",
        "name=\"idle\" location=\"\" description=\"\" state=0",
        "name=\"nostate\" location=\"\" description=\"\" state=0",
        "name=\"" + name40.substr(0, 31) + "\" location=\"" + location70.substr(0, 63) +
            "\" description=\"\" state=0",
        "name=\"wide\" location=\"x" + printers40.substr(0, 4 * 31) + "\" description=\"" +
            printers40.substr(0, 4 * 31) + "\" state=0",
    };
    EXPECT_EQ(listed.records, expected);
}

// The host's text reaches the client library as UTF-8, the way every other road sends it: a
// host of characters above 255 is looked up (and named) as given, not as their low bytes.
TEST(EnumPrinters, HostTextIsNarrowedToUtf8)
{
    PrinterServer server(fivePrinters());
    ASSERT_TRUE(server.start());
    // U+0131 U+0132 U+0137 U+012E U+0130 ...: "127.0.0.1" with 0x01 in every high byte.
    const std::string host =
        "\xC4\xB1\xC4\xB2\xC4\xB7\xC4\xAE\xC4\xB0\xC4\xAE\xC4\xB0\xC4\xAE\xC4\xB1";
    // Looking up the name fails. One box, answered by the script, shows the host in its UTF-8 form
    // between spaces, and the server gets no request.
    PrintHostResult listed = server.list(5, host, {"msgbox 0: answer 1"});
    EXPECT_NE(listed.field("result"), 0);
    EXPECT_EQ(listed.field("count"), 0);
    ASSERT_EQ(listed.boxes.size(), 1u) << listed.err;
    EXPECT_NE(listed.boxes[0].find(" " + host + " "), std::string::npos) << listed.boxes[0];
    EXPECT_EQ(server.requests(), 0);
}

TEST(EnumPrinters, BadHostArgumentsAreRefusedOrBoundedBeforeUse)
{
    PrinterServer server(fivePrinters());
    ASSERT_TRUE(server.start());

    // -n passes EnumPrinters a null record array. The call returns 87, leaves count at the 2 it
    // was given, sends nothing, and the host exits 3.
    PrintHostResult nullArray = runPrintHost({"-n", "enum", "127.0.0.1", server.port(), "2"});
    EXPECT_EQ(nullArray.exitCode, 3);
    EXPECT_EQ(nullArray.field("result"), 87);
    EXPECT_EQ(nullArray.field("count"), 2) << "left as it was";
    EXPECT_EQ(server.requests(), 0) << "nothing is sent";

    // A negative count is handled as room for no record, so it reports -1 with needed 5, like a
    // too-small array.
    PrintHostResult negative = server.list(-4);
    EXPECT_EQ(negative.exitCode, 0) << "needed answers: " << negative.err;
    EXPECT_EQ(negative.field("result"), -1) << "a negative count holds no record";
    EXPECT_EQ(negative.field("count"), 0);
    EXPECT_EQ(negative.field("needed"), 5);
}

TEST(EnumPrinters, FailuresAreShownAndStillAnswered)
{
    PrinterServer server(fivePrinters());
    ASSERT_TRUE(server.start());
    // Over 300 characters, more than a box can show, so the box text must be cut.
    const std::string refusal = "5010-099 " + std::string(300, 'x') + "\\n";
    // The simulator answers command 7, the listing request, with this error.
    server.simulator().sim.setScript("rule command 7\n  err " + refusal + "\n");
    PrintHostResult refused = server.list(5, "127.0.0.1", {"msgbox 0: answer 1"});
    EXPECT_EQ(refused.field("count"), 0);
    EXPECT_EQ(refused.field("needed"), 0);
    ASSERT_EQ(refused.boxes.size(), 1u) << refused.err;
    EXPECT_EQ(refused.boxes[0].rfind("5010-099 xxx", 0), 0u) << refused.boxes[0];
    EXPECT_EQ(refused.boxes[0].size(), 255u) << "at most 255 characters are shown";
    // The host fails, its last line naming the server and the result.
    const std::string notListed =
        "xnprinthost: the printers of 127.0.0.1:" + server.port() + " were not listed (result ";
    EXPECT_EQ(refused.exitCode, 3);
    // The host's final line on standard error names the server and repeats the result field.
    EXPECT_EQ(lastLine(refused.err), notListed + std::to_string(refused.field("result")) + ")\n");

    // Cut at 255 UTF-16 units, never inside a character of two.
    std::string printers;
    for (int i = 0; i < 300; ++i)
        printers += "\xF0\x9F\x96\xA8";
    server.simulator().sim.setScript("rule command 7\n  err 5010-099 x" + printers + "\\n\n");
    PrintHostResult wide = server.list(5, "127.0.0.1", {"msgbox 0: answer 1"});
    ASSERT_EQ(wide.boxes.size(), 1u) << wide.err;
    // "5010-099 x" is 10 units. 122 two-unit characters bring it to 254, and a 123rd would reach
    // 256, past 255, so that character is dropped whole.
    EXPECT_TRUE(wide.boxes[0] == "5010-099 x" + printers.substr(0, 4 * 122))
        << wide.boxes[0].size() << " bytes shown";

    // With the simulator stopped, the connection fails. The result is nonzero, one box is shown,
    // count and needed stay 0, and the host exits 3.
    server.simulator().sim.stop();
    PrintHostResult unreachable = server.list(5, "127.0.0.1", {"msgbox 0: answer 1"});
    EXPECT_NE(unreachable.field("result"), 0);
    EXPECT_EQ(unreachable.field("count"), 0);
    EXPECT_EQ(unreachable.field("needed"), 0);
    EXPECT_EQ(unreachable.boxes.size(), 1u) << unreachable.err;
    EXPECT_EQ(unreachable.exitCode, 3);
    EXPECT_EQ(lastLine(unreachable.err),
              notListed + std::to_string(unreachable.field("result")) + ")\n");
}

TEST(EnumPrinters, EntryPointsAreLuzephsOnly)
{
    // Each entry point must resolve in libluzeph.so and not in libxnclntif.so. Both libraries are
    // opened and closed again for every name.
    for (const char* entry : {"EnumPrinters", "PrintJob", "DummyFunction"}) {
        void* luzeph = dlopen(XN_BINARY_DIR "/libluzeph.so", RTLD_NOW | RTLD_LOCAL);
        void* client = dlopen(XN_BINARY_DIR "/libxnclntif.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(luzeph && client);
        EXPECT_NE(dlsym(luzeph, entry), nullptr) << entry;
        EXPECT_EQ(dlsym(client, entry), nullptr) << entry;
        dlclose(luzeph);
        dlclose(client);
    }
}

} // namespace
