// DummyFunction through an outside print host, in a network namespace of its own so that port
// 25 is free to take.
#include <gtest/gtest.h>

#include "PrintHost.h"
#include "TakenPort.h"

namespace
{

TEST(DummyFunction, WarnsExactlyWhenPort25IsTaken)
{
    if (!enterPrivateNetwork())
        GTEST_SKIP() << "no private network namespace (needs root)";
    PrintHostResult free = runPrintHost({"dummy"});
    EXPECT_EQ(free.field("result"), 0);
    EXPECT_TRUE(free.boxes.empty()) << free.err;

    TakenPort receiver(25);
    ASSERT_TRUE(receiver.taken());
    PrintHostResult taken = runPrintHost({"dummy"});
    EXPECT_EQ(taken.field("result"), 1);
    EXPECT_EQ(taken.boxes, std::vector<std::string>{"Port 25 is already in use."});
}

} // namespace
