/*
 * Tests a thread layer with Windows semantics. It covers suspended start and ResumeThread, handle
 * closing, a stop request that ends an alertable SleepEx, recursive mutex ownership, re-entrant
 * critical sections, and injected failures. Each worker shares a struct with the test through the
 * thread argument. The test waits on the thread handle before reading most results, and uses
 * atomics for values it reads earlier.
 */
#include "Threads.h"

#include "FaultHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace
{

const DWORD safetyNet = 60000; // milliseconds; only so a broken build cannot hang the suite

// The worker fills the fields and the test reads them after waiting. ran is atomic because the
// test also reads it while the thread may be starting.
struct Probe {
    std::atomic<bool> ran{false};
    DWORD seenId = 0;
    DWORD sleepResult = 0;
    BOOL stopSeen = FALSE;
};

TEST(ThreadsTest, SuspendedThreadRunsAfterResume)
{
    Probe probe;
    DWORD id = 0;
    HANDLE thread = CreateThread(
        nullptr, 16384,
        [](LPVOID arg) -> DWORD {
            auto* p = static_cast<Probe*>(arg);
            p->seenId = GetCurrentThreadId();
            p->ran = true;
            return 0;
        },
        &probe, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    // A suspended thread's handle is not signalled, so a zero timeout returns WAIT_TIMEOUT at
    // once.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(probe.ran);
    // ResumeThread returns the previous suspend count: 1 for a thread created suspended, and 0 for
    // a later call on the finished thread.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, safetyNet), WAIT_OBJECT_0);
    EXPECT_TRUE(probe.ran);
    EXPECT_EQ(probe.seenId, id);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(ResumeThread(thread), 0u);
    EXPECT_TRUE(CloseHandle(thread));
    // After CloseHandle the handle is invalid, so a second close fails and waiting gives
    // WAIT_FAILED with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(thread));
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(ThreadsTest, StopRequestEndsAnAlertableWait)
{
    Probe probe;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID arg) -> DWORD {
            auto* p = static_cast<Probe*>(arg);
            // An infinite alertable sleep returns only when interrupted. The stop request ends it
            // with WAIT_IO_COMPLETION, and afterwards ThreadStopRequested reads TRUE in this
            // worker.
            p->sleepResult = SleepEx(INFINITE, TRUE);
            p->stopSeen = ThreadStopRequested();
            return 0;
        },
        &probe, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_FALSE(ThreadStopRequested()); // this thread was never asked
    EXPECT_TRUE(RequestThreadStop(thread));
    EXPECT_EQ(WaitForSingleObject(thread, safetyNet), WAIT_OBJECT_0);
    EXPECT_EQ(probe.sleepResult, WAIT_IO_COMPLETION);
    EXPECT_TRUE(probe.stopSeen);
    CloseHandle(thread);
}

TEST(ThreadsTest, MutexIsOwnedRecursivelyByOneThread)
{
    // The mutex is static so the captureless lambda can use it. It is created owned, and the wait
    // below takes it a second time, giving a count of two.
    static HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // owner takes it again

    struct Seen {
        // releaseByOther starts as TRUE so that the expected FALSE shows the worker's failed
        // release.
        DWORD whileHeld = 0, releaseByOther = TRUE, afterRelease = 0;
        std::atomic<bool> checked{false};
        HANDLE released;
    } seen;
    // This second mutex, owned by the test thread, is a gate: the worker blocks on it until the
    // release below.
    seen.released = CreateMutexA(nullptr, TRUE, nullptr); // held until the owner lets go
    HANDLE other = CreateThread(
        nullptr, 0,
        [](LPVOID arg) -> DWORD {
            auto* s = static_cast<Seen*>(arg);
            s->whileHeld = WaitForSingleObject(mutex, 0);
            // A release by a thread that does not own the mutex must fail.
            s->releaseByOther = ReleaseMutex(mutex);
            s->checked = true;
            WaitForSingleObject(s->released, INFINITE);
            s->afterRelease = WaitForSingleObject(mutex, INFINITE);
            ReleaseMutex(mutex);
            ReleaseMutex(s->released);
            return 0;
        },
        &seen, 0, nullptr);
    ASSERT_NE(other, nullptr);
    // This drops the count from two to one, so the mutex stays held.
    EXPECT_TRUE(ReleaseMutex(mutex));
    // Still held once: the other thread can neither take nor release it.
    while (!seen.checked)
        Sleep(1);
    // The worker set checked only after its zero-timeout attempt, so whileHeld is final here.
    EXPECT_EQ(seen.whileHeld, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(seen.released));
    // The last release frees the mutex, so the worker's infinite wait succeeds. The worker then
    // releases both mutexes.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(other, safetyNet), WAIT_OBJECT_0);
    EXPECT_EQ(seen.afterRelease, WAIT_OBJECT_0);
    EXPECT_FALSE(seen.releaseByOther);
    // The test thread no longer owns the mutex, so one release too many fails with
    // ERROR_NOT_OWNER.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(other);
    CloseHandle(seen.released);
    CloseHandle(mutex);
}

TEST(ThreadsTest, CriticalSectionSerialisesAndReenters)
{
    struct Shared {
        CRITICAL_SECTION section;
        long counter = 0;
    } shared;
    InitializeCriticalSection(&shared.section);
    auto work = [](LPVOID arg) -> DWORD {
        auto* s = static_cast<Shared*>(arg);
        for (int i = 0; i < 20000; ++i) {
            EnterCriticalSection(&s->section);
            // A second entry by the same thread must not deadlock. Two threads times 20000 gives
            // 40000 only if no two increments overlap.
            EnterCriticalSection(&s->section);
            ++s->counter;
            LeaveCriticalSection(&s->section);
            LeaveCriticalSection(&s->section);
        }
        return 0;
    };
    HANDLE a = CreateThread(nullptr, 0, work, &shared, 0, nullptr);
    HANDLE b = CreateThread(nullptr, 0, work, &shared, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(a, safetyNet), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b, safetyNet), WAIT_OBJECT_0);
    EXPECT_EQ(shared.counter, 40000);
    CloseHandle(a);
    CloseHandle(b);
    DeleteCriticalSection(&shared.section);
}

TEST(ThreadsTest, InjectedFailures)
{
    PlatformFailNext("threads.create", ERROR_NOT_ENOUGH_MEMORY, -1);
    EXPECT_EQ(CreateThread(
                  nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    PlatformClearFailures();
    // On a null handle, ResumeThread returns (DWORD)-1, its failure value.
    EXPECT_EQ(ResumeThread(nullptr), static_cast<DWORD>(-1));
    EXPECT_FALSE(RequestThreadStop(nullptr));
}

} // namespace
