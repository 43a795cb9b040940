// The conversion of Java attributes from a real JVM with a small heap: an attribute's value
// count is its own claim, and a claim beyond what Java holds fails promptly through every
// native that reads attributes, instead of growing native memory without bound.
#include <gtest/gtest.h>

#include "JavaProgram.h"
#include "JobSimulator.h"

TEST(JniBridge, ValueCountsBeyondWhatJavaHoldsRaise)
{
    JobSimulator sim;
    ASSERT_TRUE(sim.start());
    JavaProgram java{{"claims", "127.0.0.1", sim.portText()}, {"-Xmx16m"}};
    java.mainClass = "Faults";
    const ProgramResult run = java.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.err;
    for (const char* claim : {"huge", "max"}) {
        for (const char* step : {"create job", "set", "find", "print", "add document"}) {
            const std::string label = std::string(step) + " " + claim;
            EXPECT_EQ(lineAfter(run.out, label + ": "), "OServerException(out of memory)") << label;
        }
    }
    // Fewer values than claimed: the attribute's own answer for the missing index.
    EXPECT_EQ(lineAfter(run.out, "overclaiming: ").rfind("IndexOutOfBoundsException(", 0), 0u)
        << run.out;
    EXPECT_EQ(sim.lastRequest(16), "") << "nothing was set";
}
