/*
 * Probes a server on a worker thread that shares a reference-counted CheckRecord with the caller.
 * The caller waits on the thread for up to the time-out, then reads the result under the record's
 * mutex. Whichever side releases the record last frees it, along with its binding and its mutex.
 */
#include "ServerCheck.h"

#include "EnvironmentSetting.h"
#include "LastError.h"
#include "Str.h"
#include "ThinBinding.h"
#include "Threads.h"
#include "WinSock.h"

namespace
{

const DWORD DEFAULT_SECONDS = 15;

// Shared by the caller and the worker, each holding it once; the last to let go frees it, so
// a worker that outlives the caller's wait frees it itself.
struct CheckRecord {
    HANDLE mutex = nullptr;
    ThinBinding* binding = nullptr;
    int state = 3; // 0 while the probe runs, 3 when the set-up failed, else the probe's result
    bool done = false; // the probe has answered
    int error = 0;     // the socket error of a probe that failed
    int holders = 2;
};

void release(CheckRecord* record)
{
    WaitForSingleObject(record->mutex, INFINITE);
    const bool last = --record->holders == 0;
    ReleaseMutex(record->mutex);
    if (!last)
        return;
    CloseHandle(record->mutex);
    delete record->binding;
    delete record;
}

DWORD probe(LPVOID data)
{
    auto* record = static_cast<CheckRecord*>(data);
    const int result = record->binding->isActive(1);
    // The socket error is read on this thread right after the probe, because WSAGetLastError
    // reports the calling thread's error.
    const int error = result == 1 ? 0 : WSAGetLastError();
    WaitForSingleObject(record->mutex, INFINITE);
    record->state = result;
    record->done = true;
    record->error = error;
    ReleaseMutex(record->mutex);
    release(record);
    return 0;
}

DWORD timeoutSeconds()
{
    // The setting is in milliseconds and cut to whole seconds, so 2500 gives 2.
    return static_cast<DWORD>(EnvironmentSetting::selectTimeout(DEFAULT_SECONDS * 1000) / 1000);
}

} // namespace

bool checkServer(const std::string& host, const std::string& port, std::string& why)
{
    why.clear();
    auto* record = new CheckRecord();
    record->mutex = CreateMutexA(nullptr, FALSE, nullptr);
    if (record->mutex)
        record->binding = new ThinBinding(Str(host.c_str()), Str(port.c_str()), 1);
    // A set-up failure returns false with why left empty; no thread holds the record yet, so it is
    // freed here at once.
    if (!record->mutex || !record->binding) {
        if (record->mutex)
            CloseHandle(record->mutex);
        delete record->binding;
        delete record;
        return false;
    }
    record->state = 0;
    HANDLE thread = CreateThread(nullptr, 0, probe, record, 0, nullptr);
    if (!thread) {
        why = std::string("The thread that reaches it cannot start: ") +
              SystemErrorText(GetLastError());
        record->state = 3;
        // The worker never ran, so this side is the only holder.
        record->holders = 1;
        release(record);
        return false;
    }
    // Returns after the time-out even if the probe is still running; the worker then finishes
    // alone and frees the record when it releases it.
    WaitForSingleObject(thread, timeoutSeconds() * 1000);
    CloseHandle(thread);
    WaitForSingleObject(record->mutex, INFINITE);
    const int state = record->state;
    const bool done = record->done;
    const int error = record->error;
    ReleaseMutex(record->mutex);
    release(record);
    if (!done)
        why = "It did not answer within " +
              EnvironmentSetting::secondsText(static_cast<long>(timeoutSeconds()) * 1000) + ".";
    else if (error == WSAECONNREFUSED || error == WSAETIMEDOUT || error == WSAEHOSTUNREACH ||
             error == WSAENETUNREACH)
        why = SystemErrorText(static_cast<DWORD>(error));
    // A probe that answered but failed with any other socket error leaves why empty.
    return state == 1;
}

bool checkServer(const std::string& host, const std::string& port)
{
    std::string why;
    return checkServer(host, port, why);
}
