// DummyFunction through an outside print host, in a network namespace of its own so that port
// 25 is free to take.
#include <gmock/gmock.h>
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
    PrintHostResult taken = runPrintHost({"dummy"}, {"msgbox 342: answer 1"});
    EXPECT_EQ(taken.field("result"), 1) << taken.err << ::testing::PrintToString(taken.uiLog);
    // No owner, the title "LumaSet", brought to the foreground.
    EXPECT_THAT(taken.uiLog, ::testing::Contains("msgbox 342 0x10000 \"LumaSet\" \"Port 25 is "
                                                 "already in use.\" answer 1"));
}

} // namespace
