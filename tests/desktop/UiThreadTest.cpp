// Calls handed to the user-interface thread from other threads: where they run, in what order,
// and that they see what their callers wrote before handing them over.
#include "UiTest.h"
#include "UiThread.h"

#include <thread>
#include <vector>

TEST(UiThreadTest, CallsFromOtherThreadsRunOnTheUiThreadInEachCallersOrder)
{
    constexpr int callers = 4;
    constexpr int calls = 200;
    // Written by each caller just before it hands a call over, read by the call on the UI
    // thread: only the hand-over orders the two.
    std::vector<int> handed(callers * calls, 0);
    // Touched on the UI thread only.
    std::vector<std::vector<int>> seen(callers);
    bool allOnUiThread = true;
    std::vector<std::thread> threads;
    for (int c = 0; c < callers; ++c) {
        threads.emplace_back([&, c] {
            for (int i = 0; i < calls; ++i) {
                const int slot = c * calls + i;
                handed[slot] = i + 1;
                auto call = [&, c, slot] {
                    allOnUiThread = allOnUiThread && UiIsUiThread();
                    seen[c].push_back(handed[slot]);
                };
                // Queued and waited-for calls of one caller keep its order among each other.
                if (i % 3 == 0)
                    UiRun(call);
                else
                    UiPost(call);
            }
            // Returns once everything this caller queued before has run.
            UiRun([] {});
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<int> expected;
    for (int i = 1; i <= calls; ++i)
        expected.push_back(i);
    for (int c = 0; c < callers; ++c)
        EXPECT_EQ(seen[c], expected) << "caller " << c;
    EXPECT_TRUE(allOnUiThread);
}
