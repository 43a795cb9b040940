// The main job's road, walked with the command names of this build against the simulator:
// print a file, list it, change it, remove it; then add a port, point it at the simulator and
// print through it with the spooler stand-in.
// Every step succeeds, so nothing is written to the user's error log: neither the programs nor
// the simulator (whose log is the same folder's here) meet a failure on the way.
#include <gtest/gtest.h>

#include "PrivateNetwork.h"
#include "ProgramRun.h"
#include "TempWorkspace.h"

#include <filesystem>
#include <string>
#include <vector>

TEST(Road, CommandLineAndPortRoads)
{
    // The port road checks the machine's own mail port: what another program listens on there
    // is not the road's.
    std::string why;
    ASSERT_TRUE(enterPrivateNetwork(why)) << "a private network namespace is needed: " << why;
    TempWorkspace state;
    ProgramRun demo;
    demo.path = "/bin/bash";
    demo.args = {std::string(XN_SOURCE_DIR) + "/scripts/demo", "--road", XN_BINARY_DIR};
    demo.environment["XDG_STATE_HOME"] = state.dir();
    demo.environment["XNBASE"] = std::nullopt;
    ProgramResult result = demo.run();
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("$ xnpr -P p1 report.txt"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("submitted to printer p1"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Quarterly"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("removed"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("road complete: job"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("window: dialog 102 ended 1"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Suppress=1"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("demo@"), std::string::npos) << "the job listed" << result.out;
    EXPECT_NE(result.out.find("port road complete"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(state.read("lumaset/error.log"), "");
}

// A command line the road cannot be walked with is said in words, before anything is built or
// started: no such folder, no folder, a folder without the programs (named), no folder given.
TEST(Road, ArgumentsItCannotWalkWithAreSaidInWords)
{
    TempWorkspace ws;
    ws.write("file", "x");
    std::filesystem::create_directories(ws.path("empty"));
    std::filesystem::create_directories(ws.path("some"));
    for (const char* program : {"xnpr", "xnls"})
        std::filesystem::create_symlink(std::string(XN_BINARY_DIR) + "/" + program,
                                        ws.path("some/") + program);
    const std::string takes =
        "demo: --road takes the folder of the built programs (such as build/bin); ";
    const std::string usage =
        "usage: bash scripts/demo                 set up, build, install, walk the road\n"
        "       bash scripts/demo --road BINDIR   walk the road with the programs of BINDIR (e.g. "
        "build/bin)\n";
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string out, err;
    } rows[] = {
        {{"--road", ws.path("missing")},
         2,
         "",
         takes + "the folder \"" + ws.path("missing") + "\" does not exist\n"},
        {{"--road", ""}, 2, "", takes + "the folder \"\" does not exist\n"},
        {{"--road", ws.path("file")},
         2,
         "",
         takes + "\"" + ws.path("file") + "\" is not a folder\n"},
        {{"--road", ws.path("empty")},
         2,
         "",
         takes + "\"" + ws.path("empty") +
             "\" lacks the programs: xnsim xnpr xnls xnmod xnrm xnspool\n"},
        {{"--road", ws.path("some")},
         2,
         "",
         takes + "\"" + ws.path("some") + "\" lacks the programs: xnsim xnmod xnrm xnspool\n"},
        {{"--road"},
         2,
         "",
         "demo: --road takes one folder, that of the built programs (such as build/bin)\n" + usage},
        {{"--road", XN_BINARY_DIR, "x"},
         2,
         "",
         "demo: --road takes one folder, that of the built programs (such as build/bin)\n" + usage},
        {{"--roads"}, 2, "", "demo: --roads is not understood here\n" + usage},
        {{"--help"},
         0,
         "demo: walks the road from a user to the print server simulator and back\n" + usage,
         ""},
    };
    for (const auto& row : rows) {
        ProgramRun demo;
        demo.path = "/bin/bash";
        demo.args = {std::string(XN_SOURCE_DIR) + "/scripts/demo"};
        demo.args.insert(demo.args.end(), row.args.begin(), row.args.end());
        const ProgramResult result = demo.run();
        const std::string given = row.args.empty() ? "" : row.args.back();
        EXPECT_EQ(result.exitCode, row.exitCode) << given;
        EXPECT_EQ(result.out, row.out) << given;
        EXPECT_EQ(result.err, row.err) << given;
    }
}
