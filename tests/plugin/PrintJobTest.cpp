// PrintJob as an outside print host calls it: xnprinthost loads libluzeph.so by name and
// submits a file to a simulated server. The tests run in a network namespace of their own, so
// that port 25 (taken when the notification receiver runs) is free unless a test takes it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "AttributeString.h"
#include "JobSimulator.h"
#include "PrintHost.h"
#include "Socket.h"
#include "TakenPort.h"

namespace
{

const std::string Failed = "The following error ocurred during job submission:\\n\\n";
const std::string ReportIt = "\\n\\nReport this error to your system administrator.";

class PrintJobTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { privateNetwork = enterPrivateNetwork(); }

    void SetUp() override
    {
        if (!privateNetwork)
            GTEST_SKIP() << "no private network namespace (needs root)";
        ASSERT_TRUE(server.start());
    }

    PrintHostResult print(const std::string& mode, const std::string& file,
                          const std::string& title, const std::string& user,
                          const std::string& printer = "p1")
    {
        return runPrintHost(
            {"print", "127.0.0.1", server.portText(), printer, mode, file, title, user});
    }

    // The job attributes of the last submission, by name, with their first value.
    std::map<std::string, std::string> submitted() const
    {
        std::map<std::string, std::string> out;
        for (const std::string& line : operationLines(server.lastRequest(10))) {
            if (line.rfind("zx", 0) != 0)
                continue;
            AttributeString attribute{Str(line.substr(2).c_str())};
            Str value;
            attribute.getNthValue(1, value);
            out[attribute.getName().ptr()] = value.ptr();
        }
        return out;
    }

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
    const std::string bytes = pattern(70000, 23);
    const std::string file = server.clientFile("report.bin", bytes);
    PrintHostResult done = print("0", file, "Tom's \"big\" report", "o'brien");
    EXPECT_EQ(done.field("result"), 1);
    EXPECT_EQ(done.field("out"), 0);
    EXPECT_TRUE(done.boxes.empty()) << done.err;

    std::map<std::string, std::string> job = submitted();
    EXPECT_EQ(job["1.0.10175.1.3.1.43"], "p1");
    EXPECT_EQ(job["1.0.10175.1.3.1.1"], "Tom's \"big\" report") << "quotes survive";
    EXPECT_EQ(job["1.0.10175.1.3.1.2"], "o'brien");
    EXPECT_EQ(job["1.0.10175.1.3.1.3"], "o'brien");
    EXPECT_EQ(job["1.0.10175.1.3.0.10"], "{1.3.57.0.4.3.3.999.12=1.0.10175.1.6.2.0}");
    EXPECT_EQ(job["1.0.10175.1.3.1.85"], "1.0.10175.1.6.22.0");
    EXPECT_EQ(job.count("1.3.57.0.4.3.3.2.135"), 0u) << "no fax attributes";
    const std::string request = server.lastRequest(10);
    EXPECT_NE(request.find("zI\"o'brien@" + localHost() + "\""), std::string::npos) << request;

    const std::vector<JobSimulator::Upload> uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].name, file);
    EXPECT_TRUE(uploads[0].bytes == bytes) << "the file's bytes arrive unchanged";
    EXPECT_EQ(access(file.c_str(), F_OK), -1) << "the submitted file is deleted";
}

TEST_F(PrintJobTest, NotificationGoesToThisMachineWhenItsReceiverListens)
{
    TakenPort receiver(25);
    ASSERT_TRUE(receiver.taken());
    print("0", server.clientFile("a.txt", "a"), "a", "tom");
    EXPECT_EQ(submitted()["1.0.10175.1.3.0.10"],
              "{1.3.57.0.4.3.3.999.12=1.0.10175.1.6.80.5 1.3.57.0.4.3.3.999.14=tom@" + localHost() +
                  "}");
}

TEST_F(PrintJobTest, LongTitleIsCutTo255Characters)
{
    const std::string title(300, 't');
    print("0", server.clientFile("a.txt", "a"), title, "tom");
    EXPECT_EQ(submitted()["1.0.10175.1.3.1.1"], title.substr(0, 255));
}

TEST_F(PrintJobTest, MissingDestinationSendsNothingAndKeepsTheFile)
{
    const std::string file = server.clientFile("keep.txt", "keep");
    const std::vector<std::vector<std::string>> rows = {{"", server.portText(), "p1"},
                                                        {"127.0.0.1", "", "p1"},
                                                        {"127.0.0.1", server.portText(), ""}};
    for (const auto& row : rows) {
        PrintHostResult done = runPrintHost({"print", row[0], row[1], row[2], "0", file, "t", "u"});
        EXPECT_EQ(done.field("result"), 1);
        EXPECT_EQ(done.field("out"), 0);
        EXPECT_EQ(done.boxes, std::vector<std::string>{"Enter the host name of the server."});
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(access(file.c_str(), F_OK), 0);
}

TEST_F(PrintJobTest, RefusedSubmissionIsShownAndTheFileStillDeleted)
{
    struct {
        const char* reply;
        std::string box;
    } rows[] = {
        {"5010-200 The printer is disabled.",
         Failed + "5010-200 The printer is disabled.\\n" + ReportIt},
        {"5010-612 No DCE credentials.",
         "Your are printing to a DCE protected destination and Lumaset Vuzedi is not able to "
         "determine your DCE credentials.  Please run the Lumaset DCE Login utility from the "
         "Start Menu in the Lumaset Vuzedi folder.  To avoid this error in the future, please "
         "use the integrated DCE logon provided by your DCE vendor (if available)."},
    };
    for (const auto& row : rows) {
        server.sim.setScript(std::string("rule command 10\n  err ") + row.reply + "\\n\n");
        const std::string file = server.clientFile("refused.txt", "x");
        PrintHostResult done = print("0", file, "t", "u");
        EXPECT_EQ(done.field("result"), 1);
        EXPECT_EQ(done.boxes, std::vector<std::string>{row.box}) << done.err;
        EXPECT_EQ(access(file.c_str(), F_OK), -1);
    }
}

TEST_F(PrintJobTest, RecordWithoutAFileSendsNothing)
{
    const std::string file = server.clientFile("kept.txt", "kept");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-n", "print", "127.0.0.1", server.portText(), "p1", "0", file},
          std::vector<std::string>{"print", "127.0.0.1", server.portText(), "p1", "0", ""}}) {
        PrintHostResult done = runPrintHost(args);
        EXPECT_EQ(done.exitCode, 0) << done.err;
        EXPECT_EQ(done.field("result"), 1);
        EXPECT_EQ(done.field("out"), 0);
        EXPECT_EQ(done.boxes, std::vector<std::string>{"Cannot open file ."});
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(access(file.c_str(), F_OK), 0);
}

} // namespace
