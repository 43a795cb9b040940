// The main job's road, walked with the command names of this build against the simulator:
// print a file, list it, change it, remove it.
#include <gtest/gtest.h>

#include "ProgramRun.h"

TEST(Road, PrintListChangeRemove)
{
    ProgramRun demo;
    demo.path = "/bin/bash";
    demo.args = {std::string(XN_SOURCE_DIR) + "/scripts/demo", "--road", XN_BINARY_DIR};
    ProgramResult result = demo.run();
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("$ xnpr -P p1 report.txt"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("submitted to printer p1"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Quarterly"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("removed"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("road complete"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
}
