// PrintJob as an outside print host calls it: xnprinthost loads libluzeph.so by name and
// submits a file to a simulated server. The tests run in a network namespace of their own, so
// that port 25 (taken when the notification receiver runs) is free unless a test takes it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "AttributeString.h"
#include "ClosedPort.h"
#include "JobSimulator.h"
#include "LpdTestPeer.h"
#include "PrintHost.h"
#include "ProgramRun.h"
#include "Socket.h"
#include "TakenPort.h"
#include "TempWorkspace.h"

namespace
{

// The start of the submission-failure box, put before the server's refusal text.
const std::string Failed = "The following error ocurred during job submission:\n\n";
// The end of that box, after the refusal. The tests build expected box texts from these two
// strings.
const std::string ReportIt = "\n\nReport this error to your system administrator.";

// Fixture that runs in a private network namespace entered once per suite, with a fresh
// JobSimulator started for each test. Its helpers read back the attributes of the last submission
// the simulator recorded.
class PrintJobTest : public ::testing::Test
{
protected:
    // Entered once for the whole suite. SetUp then uses the result to decide whether each test is
    // skipped.
    static void SetUpTestSuite() { privateNetwork = enterPrivateNetwork(); }

    void SetUp() override
    {
        if (!privateNetwork)
            GTEST_SKIP() << "no private network namespace (needs root)";
        ASSERT_TRUE(server.start());
    }

    // Runs xnprinthost's print entry against this test's server. The defaults are printer p1 and
    // no scripted answers. A nullopt value in env, as used further down, leaves that variable out
    // of the host's environment.
    PrintHostResult print(const std::string& mode, const std::string& file,
                          const std::string& title, const std::string& user,
                          const std::string& printer = "p1",
                          const std::vector<std::string>& script = {},
                          const std::map<std::string, std::optional<std::string>>& env = {})
    {
        return runPrintHost(
            {"print", "127.0.0.1", server.portText(), printer, mode, file, title, user}, script,
            env);
    }

    // The attribute lines of the last submission in order, as name and first value.
    std::vector<std::pair<std::string, std::string>> submittedInOrder() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        // Only the lines that start with "zx" are treated as attribute lines; every other
        // operation line is skipped.
        for (const std::string& line : operationLines(server.lastRequest(10))) {
            if (line.rfind("zx", 0) != 0)
                continue;
            // The text after "zx" is parsed as an attribute. Only its name and first value are
            // kept, and any later values are dropped.
            AttributeString attribute{Str(line.substr(2).c_str())};
            Str value;
            attribute.getNthValue(1, value);
            out.emplace_back(attribute.getName().ptr(), value.ptr());
        }
        return out;
    }

    // The same by name (a document's attribute is its last).
    std::map<std::string, std::string> submitted() const
    {
        std::map<std::string, std::string> out;
        // A later line overwrites an earlier one of the same name. So an attribute sent for
        // several documents keeps the value of the last document.
        for (const auto& [name, value] : submittedInOrder())
            out[name] = value;
        return out;
    }

    // The destination attributes of the last submission, in the order they were sent.
    std::vector<std::pair<std::string, std::string>> destination() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& row : submittedInOrder())
            if (row.first.rfind("1.3.57.0.4.3.3.", 0) == 0)
                out.push_back(row);
        return out;
    }

    // The machine's own name as Socket reports it. Tests use it to predict the user@host texts the
    // plug-in sends.
    static std::string localHost()
    {
        Str host;
        Socket::getHostName(host);
        return host.ptr();
    }

    static bool privateNetwork;
    JobSimulator server;
};

bool PrintJobTest::privateNetwork = false;

TEST_F(PrintJobTest, PlainPrintSendsTheJobAndTheFileThenDeletesIt)
{
    // A 70000-byte file, compared byte for byte with what the simulator received.
    const std::string bytes = pattern(70000, 23);
    const std::string file = server.clientFile("report.bin", bytes);
    // The title carries double quotes and the user an apostrophe, so both must pass the request's
    // quoting intact.
    PrintHostResult done = print("0", file, "Tom's \"big\" report", "o'brien");
    EXPECT_EQ(done.field("result"), 1);
    EXPECT_EQ(done.field("out"), 0);
    EXPECT_TRUE(done.boxes.empty()) << done.err;

    std::map<std::string, std::string> job = submitted();
    EXPECT_EQ(job["1.0.10175.1.3.1.43"], "p1");
    EXPECT_EQ(job["1.0.10175.1.3.1.1"], "Tom's \"big\" report") << "quotes survive";
    EXPECT_EQ(job["1.0.10175.1.3.1.2"], "o'brien");
    EXPECT_EQ(job["1.0.10175.1.3.1.3"], "o'brien");
    // With nothing listening on port 25, this attribute holds a single value. Compare it with the
    // notification test below, where a receiver is running.
    EXPECT_EQ(job["1.0.10175.1.3.0.10"], "{1.3.57.0.4.3.3.999.12=1.0.10175.1.6.2.0}");
    EXPECT_EQ(job["1.0.10175.1.3.1.85"], "1.0.10175.1.6.22.0");
    EXPECT_EQ(job.count("1.3.57.0.4.3.3.2.135"), 0u) << "no fax attributes";
    const std::string request = server.lastRequest(10);
    // The zI line carries the user at this machine's name, in quotes.
    EXPECT_NE(request.find("zI\"o'brien@" + localHost() + "\""), std::string::npos) << request;

    const std::vector<JobSimulator::Upload> uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].name, file);
    // EXPECT_TRUE on == keeps a failure from printing 70000 bytes twice.
    EXPECT_TRUE(uploads[0].bytes == bytes) << "the file's bytes arrive unchanged";
    EXPECT_EQ(access(file.c_str(), F_OK), -1) << "the submitted file is deleted";
}

TEST_F(PrintJobTest, TitlesAndUsersComeBackFromTheServerAsTheyWereGiven)
{
    // Backslashes, both kinds of quote, and non-ASCII UTF-8 must come back unchanged in the
    // server's own listing.
    const std::pair<std::string, std::string> rows[] = {
        {"C:\\docs\\a \"b\" 'c'\\", "DOMAIN\\o'ann"},
        {"Caf\xc3\xa9 \xe2\x82\xac"
         "5 \xc3\xa9\xe2\x82\xac",
         "Jos\xc3\xa9 \xc3\xa9\xe2\x82\xac"},
    };
    for (const auto& [title, user] : rows) {
        PrintHostResult done = print("0", server.clientFile("a.txt", "a"), title, user);
        EXPECT_TRUE(done.boxes.empty()) << done.err;
        // The server's own listing of the job, read back by the command-line program.
        ProgramRun list;
        list.path = XN_BINARY_DIR "/xnls";
        list.args = {"-P", "p1"};
        // XNHOST and XN_SOCKET point xnls at the simulator on its loopback port.
        list.environment = {{"XNHOST", "127.0.0.1"}, {"XN_SOCKET", server.portText()}};
        const ProgramResult listed = list.run();
        ASSERT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_NE(listed.out.find(title), std::string::npos) << listed.out;
        EXPECT_NE(listed.out.find(user), std::string::npos) << listed.out;
    }
}

TEST_F(PrintJobTest, FileWhoseNameIsNotAsciiIsSentAndDeleted)
{
    const std::string file = server.clientFile("r\xc3\xa9sum\xc3\xa9-\xe2\x82\xac.txt", "cv");
    PrintHostResult done = print("0", file, "t", "u");
    EXPECT_TRUE(done.boxes.empty()) << ::testing::PrintToString(done.boxes);
    const std::vector<JobSimulator::Upload> uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].name, file);
    EXPECT_EQ(uploads[0].bytes, "cv");
    EXPECT_EQ(access(file.c_str(), F_OK), -1);
}

// The host's file is deleted once the server has it, or once a person saw the server refuse it,
// and only when it is a regular file or a link to one (the link itself). Otherwise it stays,
// and the host's one line on standard error names it.
TEST_F(PrintJobTest, TheFileGoesOnlyWhenTheServerHasItOrItsRefusalWasSeen)
{
    // dir holds the link target and the non-regular entries that the rows name.
    TempWorkspace dir;
    dir.write("target.txt", "linked");
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.path("folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink(dir.path("fifo").c_str(), dir.path("fifolink").c_str()), 0);
    ASSERT_EQ(symlink(dir.path("folder").c_str(), dir.path("folderlink").c_str()), 0);
    // Creating a character device with mknod needs root, so the device row runs only as root.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(mknod(dir.path("nulldev").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    }
    const std::string refused = "5010-200 The printer is disabled.";
    const std::string noDce = "5010-612 No DCE credentials.";
    const std::string down = "down";
    // A server of the test's own that takes the request and closes without an answer.
    const std::string closes = "closes";
    // In this script command 10 ends without ever asking for the document.
    const std::string notAsked = "rule command 10\n  end\n";
    // The refusal is sent, then the connection is closed. The same happens in the DCE variant on
    // the next line.
    const std::string refusalCut = "rule command 10\n  err " + refused + "\\n\n  close\n";
    const std::string dceCut = "rule command 10\n  err " + noDce + "\\n\n  close\n";
    const std::string notHeld = " is kept: the server does not have it.";
    const std::string notRegular = " was not deleted: it is not a regular file.";
    // Each row gives what the server does, whether a script answers the box, and the expected
    // upload, file state, box and host line. In the "DCE refusal seen" row the file is deleted and
    // box 344 is shown instead of 329.
    struct {
        const char* name;
        const char* file;   // a file of dir; "regular" and "link" are made afresh
        std::string server; // "" takes the job, else the refusal's text, or "down"
        bool seen;          // a script answers the box
        bool sent;          // its content reached the server
        bool kept;
        int box;             // the box shown, 0 for none
        std::string boxText; // a part of its text
        std::string line;    // a part of the host's line on standard error ("" for none)
    } rows[] = {
        {"server has it", "regular", "", true, true, false, 0, "", ""},
        {"server has the link's file", "link", "", true, true, false, 0, "", ""},
        {"refusal seen", "regular", refused, true, false, false, 329,
         Failed + refused + "\n" + ReportIt, "(error 58: "},
        {"DCE refusal seen", "regular", noDce, true, false, false, 344, "DCE credentials",
         "the plug-in deleted it"},
        {"refusal nobody saw", "regular", refused, false, false, true, 329,
         "LumaSet: The following error ocurred during job submission: " + refused, "it is kept"},
        {"server down, seen", "regular", down, true, false, true, 329, notHeld, "(error 53: "},
        {"closed after the request, seen", "regular", closes, true, false, true, 329, notHeld,
         "(error 58: "},
        {"refusal cut short, seen", "regular", refusalCut, true, false, true, 329, notHeld,
         "it is kept"},
        {"DCE refusal cut short, seen", "regular", dceCut, true, false, true, 344,
         "DCE credentials", "it is kept"},
        {"never asked for, seen", "regular", notAsked, true, false, true, 329,
         "The server did not ask for the document", "it is kept"},
        {"server down, nobody saw", "regular", down, false, false, true, 329, "Cannot connect",
         "it is kept"},
        {"link to a pipe", "fifolink", "", true, false, true, 329, notRegular, "it is kept"},
        {"link to a folder", "folderlink", "", true, false, true, 329, notRegular, "it is kept"},
        {"pipe", "fifo", "", true, false, true, 329, notRegular, "it is kept"},
        {"folder", "folder", "", true, false, true, 329, notRegular, "it is kept"},
        {"device", "nulldev", "", true, false, true, 329, notRegular, "it is kept"},
        // Nothing to keep or delete: neither the box nor the host's line says either.
        {"no such file", "missing", "", true, false, false, 329, "cannot be accessed",
         "; there is no such file\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (std::string(row.file) == "nulldev" && !root)
            continue;
        std::string path = dir.path(row.file);
        // The regular file is rewritten for each row, because an earlier row may have deleted it.
        if (std::string(row.file) == "regular") {
            dir.write("regular", "bytes");
        } else if (std::string(row.file) == "link") {
            // The link is made afresh because an earlier row may have deleted the link itself.
            unlink(path.c_str());
            ASSERT_EQ(symlink(dir.path("target.txt").c_str(), path.c_str()), 0);
        }
        // A server text starting with "rule " is a whole script. "", down and closes leave the
        // script empty, and any other text becomes a refusal of command 10.
        const bool scripted = row.server.rfind("rule ", 0) == 0;
        server.sim.setScript(scripted ? row.server
                             : row.server.empty() || row.server == down || row.server == closes
                                 ? ""
                                 : "rule command 10\n  err " + row.server + "\\n\n");
        // For "closes", a peer of the test's own reads one request and closes without answering.
        std::unique_ptr<LpdTestPeer> peer;
        if (row.server == closes)
            peer = std::make_unique<LpdTestPeer>([](LpdTestPeer& p, int) {
                p.receiveRequest();
                p.closeConnection();
            });
        // down uses a port nothing listens on, and closes uses the peer's port. Every other row
        // uses the simulator.
        const std::string port = row.server == down ? std::to_string(closedPort())
                                 : peer             ? std::to_string(peer->port())
                                                    : server.portText();
        const std::string box = std::to_string(row.box);
        const std::size_t before = server.uploads().size();
        // A seen row with a box gets a scripted answer. An unseen row removes XN_UI_SCRIPT and
        // XN_UI_LOG, so no script answers, and the box text is checked on standard error instead.
        PrintHostResult done = runPrintHost(
            {"print", "127.0.0.1", port, "p1", "0", path, "t", "u"},
            row.seen && row.box ? std::vector<std::string>{"msgbox " + box + ": answer 1"}
                                : std::vector<std::string>{},
            row.seen ? std::map<std::string, std::optional<std::string>>{}
                     : std::map<std::string, std::optional<std::string>>{
                           {"XN_UI_SCRIPT", std::nullopt}, {"XN_UI_LOG", std::nullopt}});
        // PrintJob returns 1 with out set to 0 in every row, failures included.
        EXPECT_EQ(done.field("result"), 1);
        EXPECT_EQ(done.field("out"), 0);
        if (peer) {
            // finish returns an empty result when the peer ran without complaint.
            EXPECT_THAT(peer->finish(), ::testing::IsEmpty());
        }
        EXPECT_EQ(server.uploads().size(), before + (row.sent ? 1 : 0));
        struct stat entry;
        // lstat checks a link itself, not its target, so a deleted link counts as gone even though
        // its target stays.
        EXPECT_EQ(lstat(path.c_str(), &entry) == 0, row.kept);
        // Rows without a box expect a silent success: exit 0 and nothing on standard error.
        if (row.box == 0) {
            EXPECT_EQ(done.exitCode, 0) << done.err;
            EXPECT_TRUE(done.boxes.empty()) << ::testing::PrintToString(done.boxes);
            EXPECT_EQ(done.err, "");
            continue;
        }
        // Whenever a box is shown, the host exits 3.
        EXPECT_EQ(done.exitCode, 3);
        if (row.seen) {
            EXPECT_EQ(done.boxIds, std::vector<int>{row.box});
            ASSERT_EQ(done.boxes.size(), 1u);
            EXPECT_NE(done.boxes[0].find(row.boxText), std::string::npos) << done.boxes[0];
            // One account of the file: the box says it is kept only of a file that is.
            EXPECT_EQ(done.boxes[0].find(" is kept"),
                      row.kept ? done.boxes[0].find(notHeld) : std::string::npos)
                << done.boxes[0];
        } else {
            EXPECT_NE(done.err.find(row.boxText), std::string::npos) << done.err;
        }
        // The host's line comes last and names the file.
        const std::string last = done.err.substr(done.err.rfind('\n', done.err.size() - 2) + 1);
        EXPECT_EQ(last.rfind("xnprinthost: " + path + " was not printed ", 0), 0u) << done.err;
        EXPECT_NE(last.find(row.line), std::string::npos) << last;
    }
    // Deleting the link must leave the file it points to untouched.
    EXPECT_EQ(dir.read("target.txt"), "linked") << "a link's target stays";
}

// A refusal longer than a box shows is cut between characters: a character outside the basic
// plane (two UTF-16 units) is never halved where the cut falls.
TEST_F(PrintJobTest, ALongRefusalIsCutBetweenCharacters)
{
    const std::string printer = "\xF0\x9F\x96\xA8";
    std::string refusal = "5010-200 x";
    for (int i = 0; i < 600; ++i)
        refusal += printer;
    // 600 four-byte characters, far more than the box shows.
    server.sim.setScript("rule command 10\n  err " + refusal + "\\n\n");
    PrintHostResult done =
        print("0", server.clientFile("a.txt", "a"), "t", "u", "p1", {"msgbox 329: answer 1"});
    ASSERT_EQ(done.boxes.size(), 1u) << done.err;
    // The head is compared as UTF-8 bytes. What follows it must be exactly 480 of the four-byte
    // characters, with no partial one.
    const std::string head = Failed + "5010-200 x";
    ASSERT_EQ(done.boxes[0].rfind(head, 0), 0u) << done.boxes[0];
    const std::string rest = done.boxes[0].substr(head.size());
    // 1,023 units in all: the prefix's 62 and 480 whole characters of two units each.
    std::string whole;
    for (int i = 0; i < 480; ++i)
        whole += printer;
    // Only the size is printed on failure, to avoid dumping kilobytes.
    EXPECT_TRUE(rest == whole) << rest.size();
}

TEST_F(PrintJobTest, NotificationGoesToThisMachineWhenItsReceiverListens)
{
    // With a receiver on port 25, the notification attribute gains a second value: the user at
    // this machine's name.
    TakenPort receiver(25);
    ASSERT_TRUE(receiver.taken());
    print("0", server.clientFile("a.txt", "a"), "a", "tom");
    EXPECT_EQ(submitted()["1.0.10175.1.3.0.10"],
              "{1.3.57.0.4.3.3.999.12=1.0.10175.1.6.80.5 1.3.57.0.4.3.3.999.14=tom@" + localHost() +
                  "}");
}

// The title is cut after 255 characters of its UTF-8 text, whatever their width, and never
// inside one; a title of 255 characters or fewer is sent whole however many bytes it takes.
TEST_F(PrintJobTest, LongTitleIsCutTo255Characters)
{
    const std::string e = "\xc3\xa9", euro = "\xe2\x82\xac", printer = "\xF0\x9F\x96\xA8";
    // Repeats text n times. It is used for titles of one to four bytes per character.
    auto times = [](const std::string& text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += text;
        return out;
    };
    // In the mixed row each group is 4 characters, so 63 groups make 252, and "a", é and € add the
    // last three to reach 255. The 255th character of four bytes is kept whole, not cut.
    const struct {
        const char* what;
        std::string title, sent;
    } rows[] = {
        {"one byte each", times("t", 300), times("t", 255)},
        {"two bytes each", times(e, 300), times(e, 255)},
        {"three bytes each", times(euro, 300), times(euro, 255)},
        {"four bytes each", times(printer, 300), times(printer, 255)},
        {"mixed widths", times("a" + e + euro + printer, 100),
         times("a" + e + euro + printer, 63) + "a" + e + euro},
        {"255 characters of 510 bytes", times(e, 255), times(e, 255)},
        {"256 characters of 512 bytes", times(e, 256), times(e, 255)},
        {"the 255th character of four bytes", times("t", 254) + printer + "t",
         times("t", 254) + printer},
        {"255 bytes", times("t", 255), times("t", 255)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        print("0", server.clientFile("a.txt", "a"), row.title, "tom");
        // Only the sent size is printed on failure, since titles can run to a kilobyte.
        EXPECT_TRUE(submitted()["1.0.10175.1.3.1.1"] == row.sent)
            << submitted()["1.0.10175.1.3.1.1"].size() << " bytes sent";
    }
}

TEST_F(PrintJobTest, MissingDestinationSendsNothingAndKeepsTheFile)
{
    const std::string file = server.clientFile("keep.txt", "keep");
    // Each row leaves exactly one of host, port and printer empty.
    const std::vector<std::vector<std::string>> rows = {{"", server.portText(), "p1"},
                                                        {"127.0.0.1", "", "p1"},
                                                        {"127.0.0.1", server.portText(), ""}};
    for (const auto& row : rows) {
        PrintHostResult done = runPrintHost({"print", row[0], row[1], row[2], "0", file, "t", "u"},
                                            {"msgbox 343: answer 1"});
        EXPECT_EQ(done.field("result"), 1);
        EXPECT_EQ(done.field("out"), 0);
        EXPECT_EQ(done.boxes, std::vector<std::string>{"Enter the host name of the server."});
    }
    // No row reaches the server, and the file is kept.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(access(file.c_str(), F_OK), 0);
}

TEST_F(PrintJobTest, RecordWithoutAFileSendsNothing)
{
    const std::string file = server.clientFile("kept.txt", "kept");
    // The first command passes a null record with -n and the second an empty file name. Both give
    // error 87 and box 336, whose text ends with the empty name.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-n", "print", "127.0.0.1", server.portText(), "p1", "0", file},
          std::vector<std::string>{"print", "127.0.0.1", server.portText(), "p1", "0", ""}}) {
        PrintHostResult done = runPrintHost(args, {"msgbox 336: answer 1"});
        EXPECT_EQ(done.exitCode, 3);
        EXPECT_NE(done.err.find("(error 87: "), std::string::npos) << done.err;
        EXPECT_EQ(done.field("result"), 1);
        EXPECT_EQ(done.field("out"), 0);
        EXPECT_EQ(done.boxes, std::vector<std::string>{"Cannot open file ."});
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(access(file.c_str(), F_OK), 0);
}

TEST_F(PrintJobTest, FaxDialogFieldsBecomeTheJobsAttributes)
{
    const std::string file = server.clientFile("fax.txt", "fax me");
    // 600 characters, of which 511 are sent as the subject.
    const std::string longSubject(600, 's');
    // The first OK with no number raises box 333 and keeps the dialog open. The fields are then
    // filled and OK is pressed again.
    PrintHostResult done =
        print("1", file, "t", "u", "p1",
              {"dialog 160: click 1; set 1022 \"+1 555 0100\"; set 1023 \"" + longSubject +
                   "\"; set 1025 \"Zo\xc3\xab \xe2\x82\xac\"; set 1026 \"Acme\"; set 1027 \"Bob\"; "
                   "set 1028 "
                   "\"555 0199\"; click 1",
               "msgbox 333: answer 1"});
    EXPECT_EQ(done.field("result"), 1);
    EXPECT_EQ(done.boxIds, std::vector<int>{333}) << "OK without a number keeps the dialog";
    EXPECT_EQ(done.boxes,
              std::vector<std::string>{"Enter the telephone number of the fax machine."});
    // The expected order shows the field mapping: 1022 to 2.135, 1023 to 2.138, 1026 to 2.137,
    // 1027 to 2.136 and 1028 to 2.139, with 1025's text sent last under 15.60.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1.3.57.0.4.3.3.2.135", "+1 555 0100"},
        {"1.3.57.0.4.3.3.2.138", longSubject.substr(0, 511)},
        {"1.3.57.0.4.3.3.2.137", "Acme"},
        {"1.3.57.0.4.3.3.2.136", "Bob"},
        {"1.3.57.0.4.3.3.2.139", "555 0199"},
        {"1.3.57.0.4.3.3.15.60", "Zo\xc3\xab \xe2\x82\xac"}};
    EXPECT_EQ(destination(), expected);
    ASSERT_EQ(server.uploads().size(), 1u);
    EXPECT_EQ(server.uploads()[0].bytes, "fax me");
    EXPECT_EQ(access(file.c_str(), F_OK), -1);
}

// A dialog's field and a text of the host are read to 511 UTF-16 units; where the bound falls
// inside a character outside the basic plane (two units), that character is left out whole,
// never sent as half of one.
TEST_F(PrintJobTest, LongTextsAreCutBetweenCharacters)
{
    const std::string printer = "\xF0\x9F\x96\xA8";
    std::string printers;
    for (int i = 0; i < 300; ++i)
        printers += printer;
    // 510 units of 'n' plus one two-unit character makes 512 units. The bound of 511 falls inside
    // that character, so only the 510 'n's are sent.
    const std::string name = std::string(510, 'n') + printer;
    print("1", server.clientFile("fax.txt", "fax me"), "t", printers, "p1",
          {"dialog 160: set 1022 \"1\"; set 1023 \"" + printers + "\"; set 1025 \"" + name +
           "\"; click 1"});
    const std::vector<std::pair<std::string, std::string>> sent = destination();
    // Three destination attributes: the number, the subject and field 1025's text.
    ASSERT_EQ(sent.size(), 3u);
    // 300 characters are 600 units. 511 units hold 255 whole characters, 510 units, because a
    // 256th would need 512.
    EXPECT_TRUE(sent[1].second == printers.substr(0, 4 * 255))
        << sent[1].second.size() << " bytes of subject";
    EXPECT_EQ(sent[2].second, std::string(510, 'n'));
    // The user text from the host is cut at the same bound, to the same 255 characters.
    EXPECT_TRUE(submitted()["1.0.10175.1.3.1.2"] == printers.substr(0, 4 * 255))
        << submitted()["1.0.10175.1.3.1.2"].size() << " bytes of user";
}

TEST_F(PrintJobTest, EMailDialogNeedsBothAddressesAndSendsOnlyWhatWasTyped)
{
    const std::string file = server.clientFile("mail.txt", "mail me");
    // OK with both fields empty raises 331. After To is set, OK raises 332 for From. The third OK
    // submits.
    PrintHostResult done =
        print("2", file, "t", "u", "p1",
              {"dialog 161: click 1; set 1031 \"to@example.org\"; click 1; set 1032 \"me@here\"; "
               "click 1",
               "msgbox 331: answer 1", "msgbox 332: answer 1"});
    EXPECT_EQ(done.boxIds, (std::vector<int>{331, 332}));
    EXPECT_EQ(done.boxes, (std::vector<std::string>{"Enter the 'To' email address.",
                                                    "Enter the 'From' email address."}));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1.3.57.0.4.3.3.2.141", "me@here"}, {"1.3.57.0.4.3.3.2.140", "to@example.org"}};
    EXPECT_EQ(destination(), expected);
    // No text was typed, so no text document is made and only the file is uploaded.
    EXPECT_EQ(server.uploads().size(), 1u) << "no text, no text document";
}

TEST_F(PrintJobTest, EMailTextTravelsAsTheFirstDocumentFromAFileOfItsOwn)
{
    // TMP points at a fresh workspace, so the text file is created there and can be checked.
    TempWorkspace tmp;
    const std::string file = server.clientFile("report.pdf", "%PDF-1.4 report");
    PrintHostResult done =
        print("2", file, "t", "u", "p1",
              {"dialog 161: set 1031 \"to@x\"; set 1032 \"from@y\"; set 1034 \"Report\"; set "
               "1035 \"Hello,\\nhere it is.\"; click 1"},
              {{"TMP", tmp.dir()}});
    EXPECT_TRUE(done.boxes.empty()) << done.err;
    const std::vector<JobSimulator::Upload> uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    // The first upload is the text file, made inside TMP. The second is the host's file.
    EXPECT_EQ(uploads[0].name.rfind(tmp.dir() + "/", 0), 0u) << uploads[0].name;
    EXPECT_EQ(uploads[0].bytes, "Hello,\nhere it is.") << "no terminating zero";
    EXPECT_EQ(uploads[1].name, file);
    std::vector<std::string> kinds;
    for (const auto& [name, value] : submittedInOrder())
        if (name == "1.0.10175.1.3.1.85")
            kinds.push_back(value);
    // 1.0.10175.1.3.1.85 is sent once per document, the text's value first and the file's second.
    EXPECT_EQ(kinds, (std::vector<std::string>{"1.3.57.0.4.3.6.22.13", "1.0.10175.1.6.22.0"}));
    EXPECT_EQ(submitted()["1.3.57.0.4.3.3.2.138"], "Report");
    // TMP is empty afterwards, which shows the text file was deleted after the upload.
    EXPECT_TRUE(tmp.lines("").empty());
    EXPECT_EQ(access(uploads[0].name.c_str(), F_OK), -1) << "the text file is deleted";
    EXPECT_EQ(access(file.c_str(), F_OK), -1);
}

TEST_F(PrintJobTest, EMailTextThatCannotBeWrittenIsLeftOut)
{
    // TMP points at a directory that does not exist, so writing the text fails. Box 336 names a
    // path inside it.
    TempWorkspace tmp;
    const std::string file = server.clientFile("report.pdf", "pdf");
    PrintHostResult done =
        print("2", file, "t", "u", "p1",
              {"dialog 161: set 1031 \"to@x\"; set 1032 \"from@y\"; set 1035 \"text\"; click 1",
               "msgbox 336: answer 1"},
              {{"TMP", tmp.path("missing")}});
    ASSERT_EQ(done.boxes.size(), 1u) << done.err;
    EXPECT_EQ(done.boxes[0].rfind("Cannot open file " + tmp.path("missing") + "/", 0), 0u)
        << done.boxes[0];
    const std::vector<JobSimulator::Upload> uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 1u) << "the job goes without its text";
    EXPECT_EQ(uploads[0].name, file);
}

TEST_F(PrintJobTest, CancelledDialogDeletesTheFileAndSendsNothing)
{
    // Mode 1 opens dialog 160 and mode 2 opens dialog 161. Cancel, which is click 2, ends either
    // with 0, deletes the file, and still returns 1 with nothing sent.
    for (const char* mode : {"1", "2"}) {
        const std::string file = server.clientFile("gone.txt", "x");
        const std::string dialog = std::string(mode) == "1" ? "160" : "161";
        PrintHostResult done =
            print(mode, file, "t", "u", "p1", {"dialog " + dialog + ": click 2"});
        EXPECT_EQ(done.field("result"), 1);
        EXPECT_EQ(done.field("out"), 0);
        EXPECT_THAT(done.uiLog, ::testing::Contains("dialog " + dialog + " ended 0"));
        EXPECT_EQ(access(file.c_str(), F_OK), -1) << mode;
    }
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
