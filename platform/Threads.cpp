#include "Threads.h"

#include "FaultHooks.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>


namespace
{

const size_t minimumStack = 1024 * 1024;

std::atomic<DWORD> nextThreadId{1};
thread_local DWORD currentThreadId = 0;

// Every wait sleeps on one condition; any change that may end a wait (a thread ending, a mutex
// released, a stop requested, a thread resumed) wakes all waiters to look again.
std::mutex waitLock;
std::condition_variable waitChanged;

struct KernelObject {
    virtual ~KernelObject() = default;
    virtual bool signalled() const = 0; // with waitLock held
    virtual void acquire() {}           // with waitLock held, once signalled
};

struct ThreadObject : KernelObject {
    LPTHREAD_START_ROUTINE routine = nullptr;
    LPVOID arg = nullptr;
    DWORD id = 0;
    pthread_t thread{};
    int suspendCount = 0;
    bool finished = false;
    bool stopRequested = false;
    bool signalled() const override { return finished; }
};

struct MutexObject : KernelObject {
    DWORD owner = 0;
    int count = 0;
    bool signalled() const override { return count == 0 || owner == GetCurrentThreadId(); }
    void acquire() override
    {
        owner = GetCurrentThreadId();
        ++count;
    }
};

// Live handles; a handle not in here is refused rather than followed.
std::mutex handlesLock;
std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> handles;

thread_local std::shared_ptr<ThreadObject> currentThread;

std::shared_ptr<KernelObject> lookUp(HANDLE handle)
{
    std::lock_guard<std::mutex> hold(handlesLock);
    auto it = handles.find(handle);
    return it == handles.end() ? nullptr : it->second;
}

// The object behind a handle as the kind a call needs; null with ERROR_INVALID_HANDLE else.
template <class Kind> std::shared_ptr<Kind> lookUpAs(HANDLE handle)
{
    auto object = std::dynamic_pointer_cast<Kind>(lookUp(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

HANDLE enter(std::shared_ptr<KernelObject> object)
{
    HANDLE handle = object.get();
    std::lock_guard<std::mutex> hold(handlesLock);
    handles.emplace(handle, std::move(object));
    return handle;
}


void* threadMain(void* raw)
{
    std::shared_ptr<ThreadObject> self(*static_cast<std::shared_ptr<ThreadObject>*>(raw));
    delete static_cast<std::shared_ptr<ThreadObject>*>(raw);
    currentThreadId = self->id;
    currentThread = self;
    bool resumed;
    {
        std::unique_lock<std::mutex> hold(waitLock);
        waitChanged.wait(hold, [&] { return self->suspendCount == 0 || self->stopRequested; });
        resumed = self->suspendCount == 0;
    }
    // A thread asked to stop before it was ever resumed ends without running its routine.
    if (resumed)
        self->routine(self->arg);
    {
        // Woken with the lock held: a waiter that sees the end may go on to end the process,
        // whose exit destroys the condition, so this thread must be done with it by then.
        std::lock_guard<std::mutex> hold(waitLock);
        self->finished = true;
        waitChanged.notify_all();
    }
    currentThread.reset();
    return nullptr;
}

// Waits for object; an alertable wait also ends when the calling thread is asked to stop.
DWORD waitFor(const std::shared_ptr<KernelObject>& object, DWORD milliseconds, bool alertable)
{
    std::shared_ptr<ThreadObject> self = currentThread;
    auto stop = [&] { return alertable && self && self->stopRequested; };
    auto ready = [&] { return stop() || (object && object->signalled()); };
    std::unique_lock<std::mutex> hold(waitLock);
    if (milliseconds == INFINITE) {
        waitChanged.wait(hold, ready);
    } else if (!waitChanged.wait_for(hold, std::chrono::milliseconds(milliseconds), ready)) {
        return WAIT_TIMEOUT;
    }
    if (stop())
        return WAIT_IO_COMPLETION;
    object->acquire();
    return WAIT_OBJECT_0;
}

} // namespace

HANDLE CreateThread(void*, size_t stackSize, LPTHREAD_START_ROUTINE routine, LPVOID arg,
                    DWORD flags, DWORD* threadId)
{
    if (!routine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (PlatformFaulted("threads.create"))
        return nullptr;
    auto object = std::make_shared<ThreadObject>();
    object->routine = routine;
    object->arg = arg;
    object->id = nextThreadId++;
    object->suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::max(stackSize, minimumStack));
    auto* start = new std::shared_ptr<ThreadObject>(object);
    int rc = pthread_create(&object->thread, &attr, threadMain, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete start;
        // EAGAIN: the process or its user may have no more threads (RLIMIT_NPROC, threads-max).
        SetLastError(rc == EAGAIN ? ERROR_MAX_THRDS_REACHED : ErrorFromErrno(rc));
        return nullptr;
    }
    if (threadId)
        *threadId = object->id;
    return enter(object);
}

DWORD ResumeThread(HANDLE handle)
{
    auto thread = lookUpAs<ThreadObject>(handle);
    if (!thread)
        return static_cast<DWORD>(-1);
    if (PlatformFaulted("threads.resume"))
        return static_cast<DWORD>(-1);
    DWORD previous;
    {
        std::lock_guard<std::mutex> hold(waitLock);
        previous = static_cast<DWORD>(thread->suspendCount);
        if (thread->suspendCount > 0)
            --thread->suspendCount;
    }
    waitChanged.notify_all();
    return previous;
}

BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> object;
    {
        std::lock_guard<std::mutex> hold(handlesLock);
        auto it = handles.find(handle);
        if (it == handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        handles.erase(it);
    }
    if (auto thread = std::dynamic_pointer_cast<ThreadObject>(object)) {
        bool finished;
        {
            std::lock_guard<std::mutex> hold(waitLock);
            finished = thread->finished;
        }
        // A finished thread is reaped here; a running one goes on and cleans up after itself.
        if (finished)
            pthread_join(thread->thread, nullptr);
        else
            pthread_detach(thread->thread);
    }
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    if (currentThreadId == 0)
        currentThreadId = nextThreadId++;
    return currentThreadId;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForSingleObjectEx(handle, milliseconds, FALSE);
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable)
{
    auto object = lookUp(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (auto thread = std::dynamic_pointer_cast<ThreadObject>(object)) {
        if (thread->id == GetCurrentThreadId() && milliseconds == INFINITE && !alertable) {
            SetLastError(ERROR_INVALID_PARAMETER); // would wait for itself for ever
            return WAIT_FAILED;
        }
    }
    return waitFor(object, milliseconds, alertable);
}

void Sleep(DWORD milliseconds)
{
    SleepEx(milliseconds, FALSE);
}

DWORD SleepEx(DWORD milliseconds, BOOL alertable)
{
    DWORD rc = waitFor(nullptr, milliseconds, alertable);
    return rc == WAIT_IO_COMPLETION ? rc : 0;
}

HANDLE CreateMutexA(void*, BOOL initialOwner, LPCSTR)
{
    auto mutex = std::make_shared<MutexObject>();
    if (initialOwner)
        mutex->acquire();
    return enter(mutex);
}

BOOL ReleaseMutex(HANDLE handle)
{
    auto mutex = lookUpAs<MutexObject>(handle);
    if (!mutex)
        return FALSE;
    {
        std::lock_guard<std::mutex> hold(waitLock);
        if (mutex->count == 0 || mutex->owner != GetCurrentThreadId()) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        if (--mutex->count == 0)
            mutex->owner = 0;
    }
    waitChanged.notify_all();
    return TRUE;
}

BOOL RequestThreadStop(HANDLE handle)
{
    auto thread = lookUpAs<ThreadObject>(handle);
    if (!thread)
        return FALSE;
    {
        std::lock_guard<std::mutex> hold(waitLock);
        thread->stopRequested = true;
    }
    waitChanged.notify_all();
    return TRUE;
}

BOOL ThreadStopRequested()
{
    std::shared_ptr<ThreadObject> self = currentThread;
    if (!self)
        return FALSE;
    std::lock_guard<std::mutex> hold(waitLock);
    return self->stopRequested ? TRUE : FALSE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    section->lock = new std::recursive_mutex;
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    static_cast<std::recursive_mutex*>(section->lock)->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    static_cast<std::recursive_mutex*>(section->lock)->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    delete static_cast<std::recursive_mutex*>(section->lock);
    section->lock = nullptr;
}
