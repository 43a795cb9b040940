// One routine run on its own worker thread, which its owner can wait for, cancel and identify;
// plus the one process-wide lock for state that callers share with their workers.
//
// Cancellation is cooperative: Linux cannot end another thread safely, so `cancel` asks the
// worker to stop and returns. The worker sees the request at its next check: a callback or
// socket operation that tests `ThinThread::stopRequested()`, or an alertable platform wait,
// which ends at once. The destructor cancels (unless `cancel` ran) and then waits for the
// worker to end before it releases anything, so a worker never runs on freed memory; a
// routine that never checks delays the destructor until it returns.
//
// Copies share the thread; the last copy to go cancels and joins it.
#pragma once

struct ThinThreadRecord;

class ThinThread
{
public:
    typedef int (*Routine)(void*);

    // Starts routine(arg) on a new thread; rc receives the status (0 started, 3 not started).
    ThinThread(Routine routine, void* arg, int& rc);
    ThinThread(const ThinThread& other);
    ThinThread& operator=(const ThinThread& other);
    virtual ~ThinThread();

    void cancel();
    // Waits for the worker to end: status 0 ended, 2 the time-out passed, 3 the wait failed.
    // A time-out of -1 waits without limit. Returns 0.
    int waitForCompletion(int& status, int timeoutMilliseconds);
    unsigned int identify();

    static unsigned int getCurrentThreadID();
    static void yield();
    static void lock();
    static void unlock();
    // True on a worker whose owner has cancelled it: the worker should end soon.
    static bool stopRequested();

private:
    void release();

    ThinThreadRecord* record;
    int runState; // 0 constructed, 1 start failed, 2 started, 4 cancelled
    int status;   // 0 success or completed, 2 last wait timed out, 3 failure
    unsigned int threadId;
};
