/*
 * Tests how ThinThread starts, waits, identifies, cancels and joins a worker, and its process-wide
 * re-entrant lock. Work holds flags that the worker sets and the test polls with waitUntil.
 * blockedRoutine sleeps alertably until a cancel wakes it. pollingRoutine checks stopRequested
 * every millisecond until the test sets release.
 */
#include "ThinThread.h"

#include "FaultHooks.h"
#include "Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>

namespace
{

// The flags are atomic because the worker writes them while the test reads them. The worker sets
// id before started is set. counter is changed only under ThinThread's lock.
struct Work {
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> release{false};
    std::atomic<bool> sawStop{false};
    unsigned int id = 0;
    long counter = 0;
};

void waitUntil(const std::atomic<bool>& flag)
{
    // No time limit: a flag that is never set hangs the test.
    while (!flag)
        Sleep(1);
}

// Blocks in an alertable wait until its owner cancels it.
int blockedRoutine(void* arg)
{
    auto* w = static_cast<Work*>(arg);
    w->started = true;
    // sawStop is true only when the sleep was ended by a queued call and a stop was requested at
    // that point.
    w->sawStop = SleepEx(INFINITE, TRUE) == WAIT_IO_COMPLETION && ThinThread::stopRequested();
    w->ended = true;
    return 0;
}

// Works until told to finish, checking for a stop request between steps.
int pollingRoutine(void* arg)
{
    auto* w = static_cast<Work*>(arg);
    w->id = ThinThread::getCurrentThreadID();
    w->started = true;
    while (!w->release && !ThinThread::stopRequested())
        ThinThread::yield(), Sleep(1);
    w->sawStop = ThinThread::stopRequested();
    w->ended = true;
    // The status the test sees does not carry this 7: it is 2 while running, 0 when finished and 3
    // after a failed start.
    return 7;
}

TEST(ThinThreadTest, RunsWaitsAndIdentifies)
{
    Work w;
    int rc = -1, status = -1;
    ThinThread thread(pollingRoutine, &w, rc);
    EXPECT_EQ(rc, 0);
    waitUntil(w.started);
    // A time-out of 0 returns at once with status 2; -1 waits without limit.
    EXPECT_EQ(thread.waitForCompletion(status, 0), 0);
    EXPECT_EQ(status, 2) << "still running";
    w.release = true;
    EXPECT_EQ(thread.waitForCompletion(status, -1), 0);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(w.ended);
    EXPECT_FALSE(w.sawStop);
    EXPECT_EQ(thread.identify(), w.id);
    EXPECT_NE(thread.identify(), ThinThread::getCurrentThreadID());
}

TEST(ThinThreadTest, CancelledWhileBlockedEndsAndIsJoined)
{
    Work w;
    int rc = -1, status = -1;
    {
        ThinThread thread(blockedRoutine, &w, rc);
        ASSERT_EQ(rc, 0);
        waitUntil(w.started);
        thread.cancel();
        thread.cancel(); // a second cancel changes nothing
    }                    // the destructor joins the worker
    EXPECT_TRUE(w.ended);
    EXPECT_TRUE(w.sawStop);

    Work polled;
    auto thread = std::make_unique<ThinThread>(pollingRoutine, &polled, rc);
    waitUntil(polled.started);
    thread.reset(); // no cancel: the destructor asks for the stop itself, then joins
    EXPECT_TRUE(polled.ended);
    EXPECT_TRUE(polled.sawStop);
    (void)status;
}

TEST(ThinThreadTest, FinishedWorkerIsClosedWithoutHarm)
{
    Work w;
    w.release = true;
    int rc = -1, status = -1;
    ThinThread thread(pollingRoutine, &w, rc);
    thread.waitForCompletion(status, -1);
    EXPECT_EQ(status, 0);
    thread.cancel();
    EXPECT_FALSE(w.sawStop);
}

TEST(ThinThreadTest, FailedStart)
{
    PlatformFailNext("threads.create", ERROR_NOT_ENOUGH_MEMORY, -1);
    Work w;
    int rc = -1, status = -1;
    ThinThread thread(pollingRoutine, &w, rc);
    PlatformClearFailures();
    // A failed start reports rc 3, gives -1 as the identity and never runs the routine.
    EXPECT_EQ(rc, 3);
    EXPECT_EQ(thread.identify(), static_cast<unsigned int>(-1));
    EXPECT_EQ(thread.waitForCompletion(status, -1), 0);
    EXPECT_EQ(status, 3);
    EXPECT_FALSE(w.started);
}

TEST(ThinThreadTest, CopiesShareOneWorkerUntilTheLastGoes)
{
    Work w;
    int rc = -1;
    auto first = std::make_unique<ThinThread>(pollingRoutine, &w, rc);
    // The copy names the same worker, so both identities match.
    ThinThread second(*first);
    EXPECT_EQ(second.identify(), first->identify());
    waitUntil(w.started);
    first.reset(); // the copy still holds the worker: no stop, no join
    EXPECT_FALSE(w.ended);
    w.release = true;
    int status = -1;
    second.waitForCompletion(status, -1);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(w.sawStop);
}

// A routine may end its own object (a final callback that deletes its owner): no self-join.
TEST(ThinThreadTest, WorkerMayDestroyItsOwnObject)
{
    struct Own {
        // Atomic because the test stores the pointer only after the constructor returns, while the
        // worker may already be running.
        std::atomic<ThinThread*> self{nullptr};
        std::atomic<bool> done{false};
    } own;
    int rc = -1;
    auto* thread = new ThinThread(
        [](void* arg) -> int {
            auto* o = static_cast<Own*>(arg);
            // The worker spins until it knows its own object.
            while (!o->self)
                Sleep(1);
            delete o->self.load();
            o->done = true;
            return 0;
        },
        &own, rc);
    ASSERT_EQ(rc, 0);
    own.self = thread;
    waitUntil(own.done);
}

TEST(ThinThreadTest, ProcessLockSerialisesWorkers)
{
    Work w;
    auto add = [](void* arg) -> int {
        auto* work = static_cast<Work*>(arg);
        // Two workers each add 20000. The total is 40000 only if no increments overlap, and each
        // nested lock needs its own unlock.
        for (int i = 0; i < 20000; ++i) {
            ThinThread::lock();
            ThinThread::lock(); // the holder may enter again
            ++work->counter;
            ThinThread::unlock();
            ThinThread::unlock();
        }
        return 0;
    };
    int rc1 = -1, rc2 = -1, status = -1;
    ThinThread a(add, &w, rc1), b(add, &w, rc2);
    a.waitForCompletion(status, -1);
    b.waitForCompletion(status, -1);
    EXPECT_EQ(w.counter, 40000);
}

} // namespace
