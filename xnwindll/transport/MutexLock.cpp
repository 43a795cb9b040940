/*
 * Wraps one unnamed Win32 mutex; the host-name lock is a function-local static, made on the first
 * call and kept until the process ends.
 */
#include "MutexLock.h"

#include "Threads.h"

MutexLock::MutexLock() : handle(CreateMutexA(nullptr, FALSE, nullptr)) {}

MutexLock::~MutexLock()
{
    if (handle != nullptr)
        CloseHandle(handle);
}

DWORD MutexLock::wait()
{
    return WaitForSingleObject(handle, INFINITE);
}

BOOL MutexLock::release()
{
    return ReleaseMutex(handle);
}

MutexLock& MutexLock::hostNameLock()
{
    static MutexLock lock;
    return lock;
}
