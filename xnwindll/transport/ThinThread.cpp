/*
 * Runs a routine on a worker thread through a heap record shared by every copy of a ThinThread,
 * with an atomic count of holders. The worker gets the record pointer and reads only the routine
 * and its argument. The last holder to release cancels the worker unless it was cancelled already,
 * waits for it to end, closes its handle and frees the record. lock and unlock use one
 * process-wide critical section, built on first use.
 */
#include "ThinThread.h"

#include "CTrace.h"
#include "Threads.h"

#include <atomic>
#include <new>

struct ThinThreadRecord {
    HANDLE handle = nullptr;
    DWORD id = 0;
    ThinThread::Routine routine = nullptr;
    void* arg = nullptr;
    // Starts at 1 for the ThinThread that made the record; each copy adds one and each release
    // takes one away.
    std::atomic<int> holders{1};
};

namespace
{

const size_t workerStack = 16384;

DWORD runRoutine(LPVOID raw)
{
    // Only these two are read: the owner may free the record once the routine is done.
    auto* record = static_cast<ThinThreadRecord*>(raw);
    ThinThread::Routine routine = record->routine;
    void* arg = record->arg;
    // The routine's int result is dropped; the thread's exit code is always 0.
    routine(arg);
    return 0;
}

// The process-wide lock, made on first use and gone when the library unloads.
struct ProcessLock {
    ProcessLock() { InitializeCriticalSection(&section); }
    ~ProcessLock() { DeleteCriticalSection(&section); }
    CRITICAL_SECTION section;
};

ProcessLock& processLock()
{
    // Built on its first call; the initialisation of a function-local static is thread-safe.
    static ProcessLock instance;
    return instance;
}

} // namespace

ThinThread::ThinThread(Routine routine, void* arg, int& rc)
    : record(nullptr), runState(0), status(0), threadId(static_cast<unsigned int>(-1))
{
    CTrace trace("ThinThread::ThinThread(int (*)(void*), void*, int&)", "TT00");
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", "ThinThread::ThinThread(int (*)(void*), void*, int&)");
    record = new (std::nothrow) ThinThreadRecord;
    if (!record) {
        runState = 1;
        status = 3;
        rc = status;
        return;
    }
    record->routine = routine;
    record->arg = arg;
    // The thread is created suspended, so threadId and runState are set before the routine can
    // run.
    record->handle =
        CreateThread(nullptr, workerStack, runRoutine, record, CREATE_SUSPENDED, &record->id);
    if (record->handle) {
        threadId = record->id;
        runState = 2;
        // A failed resume reports status 3, but the handle is kept, so release will still wait on
        // it.
        if (ResumeThread(record->handle) == static_cast<DWORD>(-1)) {
            runState = 1;
            status = 3;
        }
    } else {
        if (trace.logs(CTrace::LOG_COMMENTS))
            trace.writeComment("CreateThread() failed");
        runState = 1;
        status = 3;
    }
    rc = status;
}

ThinThread::ThinThread(const ThinThread& other)
    : record(other.record), runState(other.runState), status(other.status), threadId(other.threadId)
{
    if (record)
        ++record->holders;
}

ThinThread& ThinThread::operator=(const ThinThread& other)
{
    if (this != &other) {
        // The new hold is taken before the old one is dropped: when both objects share one record
        // at 2 holders, the count goes to 3 and back to 2, and the record is not freed.
        if (other.record)
            ++other.record->holders;
        release();
        record = other.record;
        runState = other.runState;
        status = other.status;
        threadId = other.threadId;
    }
    return *this;
}

ThinThread::~ThinThread()
{
    release();
}

// Drops this object's hold on the thread; the last holder stops, joins and frees it.
void ThinThread::release()
{
    if (!record || --record->holders > 0)
        return;
    // runState belongs to this object, so a cancel made through another copy does not stop this
    // one from asking again.
    if (runState != 4)
        cancel();
    if (record->handle) {
        // Waits without a limit, so a routine that never checks for a stop holds up the last
        // release.
        WaitForSingleObject(record->handle, INFINITE);
        CloseHandle(record->handle);
    }
    delete record;
    record = nullptr;
}

void ThinThread::cancel()
{
    CTrace trace("void ThinThread::cancel()", "TT00");
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", "void ThinThread::cancel()");
    if (runState == 4)
        return;
    if (record && record->handle)
        RequestThreadStop(record->handle);
    // Marked cancelled even when there is no thread to ask.
    runState = 4;
}

int ThinThread::waitForCompletion(int& statusOut, int timeoutMilliseconds)
{
    CTrace trace("int ThinThread::waitForCompletion(int&, int)", "TT00");
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", "int ThinThread::waitForCompletion(int&, int)");
    DWORD rc = WAIT_FAILED;
    if (record && record->handle) {
        // Any negative time-out waits without a limit; a missing record or handle leaves
        // WAIT_FAILED, which gives status 3.
        DWORD limit = timeoutMilliseconds < 0 ? INFINITE : static_cast<DWORD>(timeoutMilliseconds);
        rc = WaitForSingleObject(record->handle, limit);
    }
    status = rc == WAIT_OBJECT_0 ? 0 : rc == WAIT_TIMEOUT ? 2 : 3;
    if (trace.logs(CTrace::LOG_VARIABLES))
        trace.writeValue("status:", status);
    statusOut = status;
    return 0;
}

unsigned int ThinThread::identify()
{
    // Stays as (unsigned)-1 when the thread could not be created.
    return threadId;
}

unsigned int ThinThread::getCurrentThreadID()
{
    return GetCurrentThreadId();
}

void ThinThread::yield()
{
    CTrace trace("void ThinThread::yield()", "TT00");
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", "void ThinThread::yield()");
}

void ThinThread::lock()
{
    EnterCriticalSection(&processLock().section);
}

void ThinThread::unlock()
{
    LeaveCriticalSection(&processLock().section);
}

bool ThinThread::stopRequested()
{
    return ThreadStopRequested() != FALSE;
}
