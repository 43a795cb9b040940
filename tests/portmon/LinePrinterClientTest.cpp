// The monitor's line-printer client against a recording daemon on 127.0.0.1: both monitor
// builds loaded by name, the route of a spooled job and the queue-state search called in them
// as the submission and the configuration dialog call them.
#include "../../portmon/LinePrinterRoute.h"
#include "../../portmon/PrinterSearch.h"

#include "Desktop.h"
#include "Library.h"
#include "LpdTestPeer.h"
#include "MonitorWorkspace.h"
#include "PortMonitor.h"
#include "SeamTimeout.h"
#include "Socket.h"
#include "TraceCapture.h"
#include "WinSock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using SendFn = LinePrinterOutcome (*)(const LinePrinterJob&);
using SearchFn = bool (*)(const PrinterSearchRequest&, std::vector<PrinterRow>&, SearchFailure&);

const char* const SEND_SYMBOL = "_Z17sendToLinePrinterRK14LinePrinterJob";
const char* const SEARCH_SYMBOL =
    "_Z14searchPrintersRK20PrinterSearchRequestRSt6vectorI10PrinterRowSaIS3_EER13SearchFailure";

// Waits for the client to say that nothing more comes; false when bytes came instead, or
// nothing at all within the seam's time-out, well before the client's own wait ends and it
// closes.
bool endOfSending(LpdTestPeer& peer)
{
    if (winsock::select(peer.connection().getDescriptor(), WSAWaitFor::read, seamTimeout) != 1)
        return false;
    char byte = 0;
    return peer.connection().receive(&byte, 1) == 0;
}

// The client's side of an accepted job up to its end: data file of `content`, control text.
void acceptJob(LpdTestPeer& peer, const std::string& path, const std::string& content,
               const std::string& control)
{
    peer.expect("\x02lp\n", "receive-job");
    peer.send(LpdTestPeer::hex("00"));
    peer.expect("\x03" + std::to_string(content.size()) + " " + path + "\n", "data-file header");
    peer.send(LpdTestPeer::hex("00"));
    peer.expect(content, "data file");
    peer.expect(LpdTestPeer::hex("00"), "end of data file");
    peer.send(LpdTestPeer::hex("00"));
    peer.expect("\x02" + std::to_string(control.size()) + " cfAqxv\n", "control-file header");
    peer.send(LpdTestPeer::hex("00"));
    peer.expect(control + std::string(1, '\0'), "control file");
    peer.send(LpdTestPeer::hex("00"));
}

class LinePrinterClientTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        UiScriptReset();
        // The client's waits end soon, so a client that waits for a daemon that waits for it
        // fails the test instead of holding it.
        Socket::setSelectTimeout(3000);
        module = LoadLibrary(GetParam());
        ASSERT_NE(module, nullptr) << GetLastError();
        send = reinterpret_cast<SendFn>(GetProcAddress(module, SEND_SYMBOL));
        search = reinterpret_cast<SearchFn>(GetProcAddress(module, SEARCH_SYMBOL));
        ASSERT_TRUE(send && search);
        spool = ws.path("spool/00000001.spl");
    }
    void TearDown() override
    {
        EXPECT_THAT(UiUnanswered(), IsEmpty());
        for (const std::string& line : UiLogLines())
            EXPECT_EQ(line.find("unanswered"), std::string::npos) << line;
        EXPECT_THAT(UiScriptLeft(), IsEmpty());
        UiScriptReset();
        Socket::setSelectTimeout(100000);
        if (module)
            FreeLibrary(module);
    }

    LinePrinterJob job(int port, const std::string& type = "Network Printer")
    {
        return {type, "127.0.0.1", std::to_string(port), "lp", "alice", "report.txt", spool};
    }
    static std::string control() { return "H127.0.0.1\nPalice\nNreport.txt\n"; }

    // The message boxes shown, as logged.
    static std::vector<std::string> boxes()
    {
        std::vector<std::string> shown;
        for (const std::string& line : UiLogLines()) {
            if (line.rfind("msgbox", 0) == 0)
                shown.push_back(line);
        }
        return shown;
    }

    MonitorWorkspace ws;
    HMODULE module = nullptr;
    SendFn send = nullptr;
    SearchFn search = nullptr;
    std::string spool;
};

TEST_P(LinePrinterClientTest, FileGoesOutInBlocksAfterItsHeader)
{
    std::string content(40000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    ws.write("spool/00000001.spl", content);
    std::atomic<bool> ended{false};
    // Tracing is set up before the daemon's thread starts and taken down after it ends: the
    // daemon's sockets read the same process-wide trace settings.
    TraceCapture trace("LUMN", "log-variables=y\n");
    LpdTestPeer peer([&](LpdTestPeer& p, int) {
        acceptJob(p, spool, content, control());
        // The daemon finishes once the client is done sending, and closes.
        ended = endOfSending(p);
    });
    EXPECT_EQ(send(job(peer.port())), LPD_TAKEN);
    EXPECT_THAT(peer.finish(), IsEmpty());
    EXPECT_TRUE(ended) << "no half-close after the control file";
    EXPECT_THAT(boxes(), IsEmpty());
    std::vector<std::string> blocks;
    for (const std::string& line : trace.lines()) {
        if (line.find("data block:") != std::string::npos)
            blocks.push_back(line.substr(line.find("data block:")));
    }
    EXPECT_THAT(blocks, ElementsAre("data block: 16384", "data block: 16384", "data block: 7232"));
}

TEST_P(LinePrinterClientTest, FailedStepsAreReportedOnceWithWhatTheyDid)
{
    ws.write("spool/00000001.spl", "text");
    struct Case {
        const char* name;
        LpdTestPeer::Script daemon;
        const char* report; // the insert of message 309, as logged
    };
    const std::string path = spool;
    // A daemon that takes the job, answers the data file's header with `answer` and closes.
    auto refusesFile = [path](const std::string& answer) -> LpdTestPeer::Script {
        return [path, answer](LpdTestPeer& p, int) {
            p.expect("\x02lp\n", "receive-job");
            p.send(LpdTestPeer::hex("00"));
            p.expect("\x03"
                     "4 " +
                         path + "\n",
                     "data-file header");
            p.send(answer);
            p.closeConnection();
        };
    };
    const Case cases[] = {
        {"refused queue: nothing else is sent",
         [](LpdTestPeer& p, int) {
             p.expect("\x02lp\n", "receive-job");
             p.send(LpdTestPeer::hex("01"));
             if (!endOfSending(p))
                 p.fail("bytes after the refusal");
         },
         "createPrinterJob: 1\\n\tprinter: lp\\n\\nreceiveMessage: 1\\n"},
        {"daemon refuses the queue with a text instead of a code: the whole text is shown",
         [](LpdTestPeer& p, int) {
             p.expect("\x02lp\n", "receive-job");
             p.send("queue does not exist");
             p.closeConnection();
         },
         "createPrinterJob: 113\\n\tprinter: lp\\n\\nqueue does not exist"},
        {"daemon closes instead of acknowledging",
         [](LpdTestPeer& p, int) {
             p.expect("\x02lp\n", "receive-job");
             p.closeConnection();
         },
         "createPrinterJob: -1\\n\tprinter: lp\\n\\nreceiveMessage: -1\\n"},
        {"daemon refuses the file and says why",
         refusesFile(LpdTestPeer::hex("02") + "no space\x07"),
         "sendDataFile: 2\\n\tfile: SPOOL\\n\tsize: 4\\nno space?"},
        {"daemon refuses the file with a text", refusesFile("Too large\n"),
         "sendDataFile: 84\\n\tfile: SPOOL\\n\tsize: 4\\nToo large\\n"},
        {"spool file gone after its header went out",
         [path](LpdTestPeer& p, int) {
             p.expect("\x02lp\n", "receive-job");
             p.send(LpdTestPeer::hex("00"));
             p.expect("\x03"
                      "4 " +
                          path + "\n",
                      "data-file header");
             std::filesystem::remove(path);
             p.send(LpdTestPeer::hex("00"));
             // The daemon is told that the announced file does not come.
             p.expect(LpdTestPeer::hex("01"), "abort of the data file");
             if (!endOfSending(p))
                 p.fail("bytes after the abort");
         },
         "sendDataFile: -1\\n\tfile: SPOOL\\n\tsize: 4\\nreceiveMessage: -1\\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ws.write("spool/00000001.spl", "text");
        UiScriptReset();
        UiScriptAdd("msgbox 309", UiAnswer().answer(IDOK));
        LpdTestPeer peer(c.daemon);
        EXPECT_EQ(send(job(peer.port())), LPD_NOT_TAKEN);
        EXPECT_THAT(peer.finish(), IsEmpty());
        std::string report = c.report;
        if (const size_t at = report.find("SPOOL"); at != std::string::npos)
            report.replace(at, 5, spool);
        EXPECT_THAT(boxes(), ElementsAre(AllOf(HasSubstr("msgbox 309 "),
                                               HasSubstr("Windows System Error: " + report))));
    }
}

TEST_P(LinePrinterClientTest, DaemonRepliesCountAsErrorsOnlyForVeskorText)
{
    ws.write("spool/00000001.spl", "page");
    struct Case {
        const char* type;
        std::string reply;
        LinePrinterOutcome outcome;
        const char* shown; // message 329's insert; empty: no message
    };
    const std::string flood(100000, 'x');
    const Case cases[] = {
        {"Veskor Print Server", "4711", LPD_TAKEN, ""},
        // The daemon has the job, and says it failed.
        {"Veskor Print Server", "4711 queued", LPD_TAKEN_WITH_ERROR, "4711 queued"},
        {"Network Printer", "job 12 queued\n", LPD_TAKEN, ""},
        {"Other daemon", "Warning", LPD_TAKEN, ""},
        // A daemon's flood is bounded before it reaches the message.
        {"Veskor Print Server", flood, LPD_TAKEN_WITH_ERROR, "xxxxxxxx..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + (" / " + c.reply.substr(0, 20)));
        UiScriptReset();
        if (*c.shown)
            UiScriptAdd("msgbox 329", UiAnswer().answer(IDOK));
        LpdTestPeer peer([&](LpdTestPeer& p, int) {
            acceptJob(p, spool, "page", control());
            // The reply follows the client's end of sending, as a real daemon's would.
            if (!endOfSending(p))
                p.fail("no end of sending");
            const std::string& reply = c.reply;
            for (size_t sent = 0; sent < reply.size();) {
                const int n =
                    p.connection().send(reply.data() + sent, static_cast<int>(reply.size() - sent));
                if (n < 1)
                    break; // the client stopped reading
                sent += static_cast<size_t>(n);
            }
        });
        EXPECT_EQ(send(job(peer.port(), c.type)), c.outcome);
        EXPECT_THAT(peer.finish(), IsEmpty());
        const std::vector<std::string> shown = boxes();
        if (!*c.shown) {
            EXPECT_THAT(shown, IsEmpty());
            continue;
        }
        ASSERT_THAT(shown, ElementsAre(HasSubstr(c.shown)));
        EXPECT_THAT(shown[0], HasSubstr("msgbox 329 "));
        EXPECT_LT(shown[0].size(), 700u) << "the text is bounded";
    }
}

TEST_P(LinePrinterClientTest, SilentDaemonEndsByTheTimeOut)
{
    ws.write("spool/00000001.spl", "page");
    // Longer than the wait for the end of sending, which must come before it ends.
    Socket::setSelectTimeout(2 * seamTimeout);
    LpdTestPeer peer([&](LpdTestPeer& p, int) {
        acceptJob(p, spool, "page", control());
        endOfSending(p);
        // Neither a reply nor a close: only the client's time-out ends its wait.
        p.stall();
    });
    EXPECT_EQ(send(job(peer.port())), LPD_TAKEN);
    peer.release();
    EXPECT_THAT(peer.finish(), IsEmpty());
    EXPECT_THAT(boxes(), IsEmpty());
}

// A daemon that falls silent in a step, even one that stops reading a large file half way: the
// wait ends by the time-out, and one message says in words which daemon did not answer within
// how long, in which step, and what it holds of the job.
TEST_P(LinePrinterClientTest, DaemonThatFallsSilentIsSaidInWords)
{
    const long size = 32L << 20;
    const std::string big(static_cast<size_t>(size), 'd');
    Socket::setSelectTimeout(seamTimeout);
    const std::string path = spool;
    auto header = [&](LpdTestPeer& p) {
        p.expect("\x02lp\n", "receive-job");
        p.send(LpdTestPeer::hex("00"));
        p.expect("\x03" + std::to_string(size) + " " + path + "\n", "data-file header");
        p.send(LpdTestPeer::hex("00"));
    };
    struct Case {
        const char* name;
        LpdTestPeer::Script daemon;
        const char* words;
    };
    const Case cases[] = {
        {"silent to the job's request",
         [](LpdTestPeer& p, int) {
             p.expect("\x02lp\n", "receive-job");
             p.stall();
         },
         "when asked to take a job for queue lp: nothing of the job was sent."},
        {"stops reading the file",
         [&](LpdTestPeer& p, int) {
             header(p);
             p.stall();
         },
         "while the job's data file was sent to queue lp: the job's control file was not sent, "
         "so the daemon has no job to print."},
        {"says why and stops reading the file",
         [&](LpdTestPeer& p, int) {
             header(p);
             p.send(std::string("disk\x01 full"));
             p.stall();
         },
         "while the job's data file was sent to queue lp: the job's control file was not sent, "
         "so the daemon has no job to print. It said: disk? full"},
        {"silent after the whole file",
         [&](LpdTestPeer& p, int) {
             header(p);
             p.expect(big + std::string(1, '\0'), "data file");
             p.stall();
         },
         "while the job's data file was sent to queue lp: the job's control file was not sent, "
         "so the daemon has no job to print."},
        {"silent after the control file",
         [&](LpdTestPeer& p, int) {
             header(p);
             p.expect(big + std::string(1, '\0'), "data file");
             p.send(LpdTestPeer::hex("00"));
             p.expect("\x02" + std::to_string(control().size()) + " cfAqxv\n",
                      "control-file header");
             p.send(LpdTestPeer::hex("00"));
             p.expect(control() + std::string(1, '\0'), "control file");
             p.stall();
         },
         "while the job's control file was sent to queue lp: the daemon may have taken the job, "
         "so look at its queue before the job is printed again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ws.write("spool/00000001.spl", big);
        UiScriptReset();
        UiScriptAdd("msgbox 0", UiAnswer().answer(IDOK));
        LpdTestPeer peer(c.daemon);
        EXPECT_EQ(send(job(peer.port())), LPD_NOT_TAKEN);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
        peer.release();
        EXPECT_THAT(peer.finish(), IsEmpty());
        EXPECT_THAT(boxes(), ElementsAre(HasSubstr(
                                 "msgbox 0 0x41010 \"Lumaset Vuzedi\" \"The line-printer daemon "
                                 "at 127.0.0.1:" +
                                 std::to_string(peer.port()) + " did not answer within " +
                                 seamTimeoutText + " " + c.words + "\" answer 1")));
    }
}

TEST_P(LinePrinterClientTest, UnreachableDaemonAndMissingFile)
{
    UiScriptAdd("msgbox 336", UiAnswer().answer(IDOK));
    LinePrinterJob missing = job(9);
    missing.spoolPath = ws.path("spool/none.spl");
    EXPECT_EQ(send(missing), LPD_NOT_TAKEN);
    EXPECT_THAT(boxes(), ElementsAre(HasSubstr("Cannot open file " + missing.spoolPath + ".")));

    ws.write("spool/00000001.spl", "page");
    UiScriptReset();
    LpdTestPeer closed([](LpdTestPeer&, int) {});
    const int port = closed.port();
    closed.finish();
    UiScriptAdd("msgbox 328", UiAnswer().answer(IDOK));
    UiScriptAdd("msgbox 328", UiAnswer().answer(IDOK));
    EXPECT_EQ(send(job(0)), LPD_NOT_TAKEN);
    LinePrinterJob bad = job(port);
    bad.port = "5x5";
    EXPECT_EQ(send(bad), LPD_NOT_TAKEN);
    EXPECT_THAT(boxes(), ElementsAre(HasSubstr("print server running on host 127.0.0.1, port 0."),
                                     HasSubstr("port 5x5.")));
}

TEST_P(LinePrinterClientTest, VeskorQueueStateFillsThePrinterList)
{
    LpdTestPeer peer([](LpdTestPeer& p, int) {
        p.expect("\x04\n", "long queue state");
        p.send("laser\nRoom 1\nLaser printer\nQEV0012E no such queue\r\nink\r\n\r\nInk jet\n"
               "QEV12E\nhalf\n");
        p.closeConnection();
    });
    PrinterSearchRequest request{
        "Veskor Print Server", "127.0.0.1", std::to_string(peer.port()), "*", "", false};
    std::vector<PrinterRow> rows;
    SearchFailure failure;
    ASSERT_TRUE(search(request, rows, failure));
    EXPECT_THAT(peer.finish(), IsEmpty());
    ASSERT_EQ(rows.size(), 2u) << "the incomplete last row is dropped";
    EXPECT_EQ(rows[0].name, "laser");
    EXPECT_EQ(rows[0].second, "Room 1");
    EXPECT_EQ(rows[0].third, "Laser printer");
    EXPECT_EQ(rows[0].deviceType, " ");
    EXPECT_EQ(rows[1].name, "ink");
    EXPECT_EQ(rows[1].second, "");
    EXPECT_EQ(rows[1].third, "Ink jet");
    EXPECT_EQ(rows[1].icon, PRINTER_ICON);

    // A daemon that cannot be reached: message 328 with host and port.
    request.port = "0";
    EXPECT_FALSE(search(request, rows, failure));
    EXPECT_EQ(failure.message, 328u);
    EXPECT_THAT(failure.inserts, ElementsAre("127.0.0.1", "0"));
}

// The wait for the queue listing is about silence: a long listing that keeps coming arrives
// whole, however long it takes in all; one that drips ends by the time-out, with the printers
// that came listed and a message that says the list is not all.
TEST_P(LinePrinterClientTest, QueueListingThatKeepsComingArrivesWholeButADripEnds)
{
    Socket::setSelectTimeout(seamTimeout);
    const int pieces = 30;
    const int rowsPerPiece = 40;
    auto row = [](int n) { return "queue" + std::to_string(n) + "\nRoom\nLaser\n"; };
    // About 1 KiB every tenth of a second for three seconds, longer than the time-out.
    LpdTestPeer steady([&](LpdTestPeer& p, int) {
        p.expect("\x04\n", "long queue state");
        for (int piece = 0; piece < pieces; ++piece) {
            std::string text;
            for (int i = 0; i < rowsPerPiece; ++i)
                text += row(piece * rowsPerPiece + i);
            p.send(text);
            p.releasedWithin(100);
        }
        p.closeConnection();
    });
    PrinterSearchRequest request{
        "Veskor Print Server", "127.0.0.1", std::to_string(steady.port()), "*", "", false};
    std::vector<PrinterRow> rows;
    SearchFailure failure;
    EXPECT_TRUE(search(request, rows, failure)) << failure.message;
    EXPECT_THAT(steady.finish(), IsEmpty());
    ASSERT_EQ(rows.size(), static_cast<size_t>(pieces * rowsPerPiece));
    EXPECT_EQ(rows.back().name, "queue" + std::to_string(pieces * rowsPerPiece - 1));

    // A byte a tenth of a second: the first stretch of the time-out brings far less than 1 KiB.
    LpdTestPeer drip([&](LpdTestPeer& p, int) {
        p.expect("\x04\n", "long queue state");
        p.send(row(1));
        const char byte = 'x';
        while (!p.releasedWithin(100) && p.connection().send(&byte, 1) == 1) {
        }
    });
    request.port = std::to_string(drip.port());
    EXPECT_FALSE(search(request, rows, failure));
    drip.release();
    EXPECT_THAT(drip.finish(), IsEmpty());
    EXPECT_EQ(failure.message, 309u);
    EXPECT_THAT(failure.inserts,
                ElementsAre(HasSubstr("port " + request.port + " did not come within " +
                                      seamTimeoutText + " (SELECTTIMEOUT)")));
    ASSERT_EQ(rows.size(), 1u) << "what came is listed";
    EXPECT_EQ(rows[0].name, "queue1");
}

TEST_P(LinePrinterClientTest, FileThatGrowsWhileSentGoesOutAsAnnounced)
{
    // The daemon counts on the announced size: bytes added to the spool file after its header
    // went out must not run into the next command.
    const std::string content(20000, 'a');
    ws.write("spool/00000001.spl", content);
    const std::string path = spool;
    LpdTestPeer peer([&](LpdTestPeer& p, int) {
        p.expect("\x02lp\n", "receive-job");
        p.send(LpdTestPeer::hex("00"));
        p.expect("\x03" + std::to_string(content.size()) + " " + path + "\n", "data-file header");
        {
            std::ofstream grow(path, std::ios::app | std::ios::binary);
            grow << std::string(30000, 'b');
        }
        p.send(LpdTestPeer::hex("00"));
        p.expect(content, "data file");
        p.expect(LpdTestPeer::hex("00"), "end of data file");
        p.send(LpdTestPeer::hex("00"));
        p.expect("\x02" + std::to_string(control().size()) + " cfAqxv\n", "control-file header");
        p.send(LpdTestPeer::hex("00"));
        p.expect(control() + std::string(1, '\0'), "control file");
        p.send(LpdTestPeer::hex("00"));
    });
    EXPECT_TRUE(send(job(peer.port())));
    EXPECT_THAT(peer.finish(), IsEmpty());
    EXPECT_THAT(boxes(), IsEmpty());
}

TEST_P(LinePrinterClientTest, DaemonThatFailsLateLeavesTheJobUnprinted)
{
    // What reached the daemon before it failed, and that the route reports the failure.
    const std::string content(40000, 'x');
    struct Case {
        const char* name;
        LpdTestPeer::Script daemon;
    };
    const std::string path = spool;
    // The job taken up to the data file's header.
    auto header = [&](LpdTestPeer& p) {
        p.expect("\x02lp\n", "receive-job");
        p.send(LpdTestPeer::hex("00"));
        p.expect("\x03" + std::to_string(content.size()) + " " + path + "\n", "data-file header");
        p.send(LpdTestPeer::hex("00"));
    };
    // ... then the whole file, up to the control file's header.
    auto controlHeader = [&](LpdTestPeer& p) {
        header(p);
        p.expect(content, "data file");
        p.expect(LpdTestPeer::hex("00"), "end of data file");
        p.send(LpdTestPeer::hex("00"));
        p.expect("\x02" + std::to_string(control().size()) + " cfAqxv\n", "control-file header");
    };
    const Case cases[] = {
        {"daemon closes in the middle of the file",
         [&](LpdTestPeer& p, int) {
             header(p);
             p.expect(content.substr(0, 16384), "first block");
             p.closeConnection();
         }},
        {"daemon refuses the control file",
         [&](LpdTestPeer& p, int) {
             controlHeader(p);
             p.send(LpdTestPeer::hex("01"));
             if (!endOfSending(p))
                 p.fail("the control file was sent after its refusal");
         }},
        {"daemon refuses the control file's content",
         [&](LpdTestPeer& p, int) {
             controlHeader(p);
             p.send(LpdTestPeer::hex("00"));
             p.expect(control() + std::string(1, '\0'), "control file");
             p.send(LpdTestPeer::hex("01"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ws.write("spool/00000001.spl", content);
        UiScriptReset();
        UiScriptAdd("msgbox 309", UiAnswer().answer(IDOK));
        LpdTestPeer peer(c.daemon);
        EXPECT_FALSE(send(job(peer.port())));
        EXPECT_THAT(peer.finish(), IsEmpty());
        EXPECT_THAT(boxes(), ElementsAre(HasSubstr("msgbox 309 ")));
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, LinePrinterClientTest,
                         ::testing::Values("RQMMONNT.dll", "RQMMON95"), [](const auto& info) {
                             return std::string(info.param) == "RQMMON95" ? "W95" : "NT";
                         });

} // namespace
