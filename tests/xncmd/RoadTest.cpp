// The main job's road, walked with the command names of this build against the simulator:
// print a file, list it, change it, remove it; then add a port, point it at the simulator and
// print through it with the spooler stand-in.
// Every step succeeds, so nothing is written to the user's error log: neither the programs nor
// the simulator (whose log is the same folder's here) meet a failure on the way.
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "TempWorkspace.h"

TEST(Road, CommandLineAndPortRoads)
{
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
