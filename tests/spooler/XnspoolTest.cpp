// The spooler program as a user runs it: it loads a monitor build by name, lists the ports of
// the registry store and prints files through a port into the spool folder.
#include "MonitorWorkspace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

std::string randomBytes(size_t n)
{
    std::mt19937 generator(7);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// A port without a server: each document's job is kept, with its spool file, for a later try.
const char* const NO_SERVER = "EndDocPort failed (error 67)";
// The monitor's message about it, as a box that nobody can see writes it.
const char* const BOX_343 = "Lumaset Vuzedi: Enter the host name of the server.";

class XnspoolTest : public ::testing::TestWithParam<std::string>
{
protected:
    MonitorWorkspace ws;
};

TEST_P(XnspoolTest, ListsThePortsOfTheRegistry)
{
    ProgramResult none = ws.xnspool(GetParam(), {"ports"});
    EXPECT_EQ(none.exitCode, 1) << "no port list at all";
    EXPECT_NE(none.err.find("EnumPorts failed (error 2)"), std::string::npos) << none.err;

    ws.addEmptyPortList();
    ProgramResult empty = ws.xnspool(GetParam(), {"ports"});
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_EQ(empty.out, "");

    ws.addPort("LV1:", {});
    ws.addPort("Drucker \xC3\xBC", {});
    ProgramResult two = ws.xnspool(GetParam(), {"ports"});
    EXPECT_EQ(two.exitCode, 0) << two.err;
    EXPECT_EQ(two.out, "LV1:\tLocal Port\tLumaset Vuzedi\n"
                       "Drucker \xC3\xBC\tLocal Port\tLumaset Vuzedi\n");
}

TEST_P(XnspoolTest, SpoolFilesHoldExactlyTheBytesWritten)
{
    ws.addPort("LV1:", {});
    const std::string big = randomBytes(100000);
    ws.write("big", big);
    ws.write("empty", "");
    ProgramResult printed = ws.xnspool(GetParam(),
                                       {"print", "--port", "LV1:", "--printer", "Laser",
                                        "--user", "alice", ws.path("big"), "-", ws.path("empty")},
                                       "from standard input\n");
    // The port names no server: every document ends with the refusal of EndDocPort, and the
    // spool files stay, each named with how to print it again. Nobody can see the monitor's
    // message boxes here: their texts come on standard error as well.
    EXPECT_EQ(printed.exitCode, 1);
    std::vector<std::string> expected;
    int job = 1;
    for (const std::string& document : {ws.path("big"), std::string("Standard input"),
                                        ws.path("empty")}) {
        expected.push_back(BOX_343);
        expected.push_back("xnspool: job " + std::to_string(job++) + " \"" + document +
                           "\" of printer Laser was not printed: " + NO_SERVER +
                           ": Enter the host name of the server. Its spool file " + ws.spoolDir() +
                           "/F is kept: print it again with \"xnspool print --port LV1: " +
                           ws.spoolDir() + "/F\", then delete it");
    }
    std::vector<std::string> lines;
    std::istringstream err(printed.err);
    for (std::string line; std::getline(err, line);)
        lines.push_back(std::regex_replace(line, std::regex("[0-9a-f]+(_[0-9]+)?\\.SPL"), "F"));
    EXPECT_EQ(lines, expected) << printed.err;
    std::vector<std::string> files = ws.spoolFiles();
    ASSERT_EQ(files.size(), 3u) << "one file per document, even within one second";
    std::vector<std::string> contents;
    for (const std::string& name : files) {
        EXPECT_NE(name.find(".SPL"), std::string::npos);
        contents.push_back(ws.read("spool/" + name));
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"", "from standard input\n", big}));
}

TEST_P(XnspoolTest, AnotherDocumentsSpoolFileIsNeverTruncated)
{
    ws.addPort("LV1:", {});
    ws.addPort("LV2:", {});
    // Files named as spool files of the next seconds are there already, as another port's.
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> taken;
    for (std::time_t t = now; t < now + 5; ++t) {
        char name[32];
        std::snprintf(name, sizeof name, "%lx.SPL", static_cast<unsigned long>(t));
        taken.push_back(name);
        ws.write("spool/" + taken.back(), "another document");
    }
    ws.write("doc", "mine");
    ProgramResult printed =
        ws.xnspool(GetParam(), {"print", "--port", "LV2:", ws.path("doc")});
    EXPECT_EQ(printed.exitCode, 1);
    for (const std::string& name : taken)
        EXPECT_EQ(ws.read("spool/" + name), "another document") << name;
    std::vector<std::string> files = ws.spoolFiles();
    ASSERT_EQ(files.size(), taken.size() + 1);
    for (const std::string& name : files) {
        if (std::find(taken.begin(), taken.end(), name) == taken.end()) {
            EXPECT_EQ(ws.read("spool/" + name), "mine");
            EXPECT_NE(name.find("_1.SPL"), std::string::npos) << name;
        }
    }
}

TEST_P(XnspoolTest, FailuresEndWithAnErrorAndLoseNothing)
{
    ws.addPort("LV1:", {});
    ws.write("doc", "text");
    // A spool folder that is not there: StartDocPort fails, no EndDocPort follows.
    ws.setConfiguration("SpoolDir", ws.path("missing"));
    ProgramResult noFolder = ws.xnspool(GetParam(), {"print", "--port", "LV1:", ws.path("doc")});
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_NE(noFolder.err.find("StartDocPort failed (error 2)"), std::string::npos)
        << noFolder.err;
    EXPECT_EQ(noFolder.err.find("EndDocPort"), std::string::npos);

    ProgramResult noFile =
        ws.xnspool(GetParam(), {"print", "--port", "LV1:", ws.path("no-such-file")});
    EXPECT_EQ(noFile.exitCode, 1);
    EXPECT_NE(noFile.err.find("cannot be opened"), std::string::npos) << noFile.err;

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"print", ws.path("doc")}, {"print", "--port", "LV1:"},
          {"configure-port"}, {"frobnicate"}, {"print", "--colour", "red", "--port", "x", "f"}}) {
        EXPECT_EQ(ws.xnspool(GetParam(), args).exitCode, 2) << (args.empty() ? "" : args[0]);
    }
}

TEST_P(XnspoolTest, MonitorThatCannotAttachEndsTheRun)
{
    // The monitor without the resource library beside it refuses to attach.
    fs::create_directory(ws.path("bin"));
    for (const auto& entry : fs::directory_iterator(XN_BINARY_DIR)) {
        const std::string name = entry.path().filename().string();
        if ((name.rfind("lib", 0) == 0 && entry.path().extension() == ".so" &&
             name != "libxnresrc.so") ||
            name == "xnspool")
            fs::copy(entry.path(), ws.path("bin/" + name));
    }
    ProgramRun run;
    run.path = ws.path("bin/xnspool");
    run.args = {"--build", GetParam(), "ports"};
    run.environment["XN_REGISTRY"] = ws.path("registry");
    run.directory = ws.dir(); // the build folder, holding the library, is no search path
    ProgramResult refused = run.run();
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("cannot be loaded (error 1114)"), std::string::npos)
        << refused.err;
}

INSTANTIATE_TEST_SUITE_P(Builds, XnspoolTest, ::testing::Values("nt", "95"),
                         [](const auto& info) { return info.param == "nt" ? "NT" : "W95"; });

} // namespace
