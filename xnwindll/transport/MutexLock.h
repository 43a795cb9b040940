#pragma once

#include "WinTypes.h"

// One unnamed mutex, not owned when created: wait without time-out, release.
class MutexLock
{
public:
    MutexLock();
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    ~MutexLock();

    // Blocks until the mutex is ours. The wait's result (0 when it was taken).
    DWORD wait();
    BOOL release();

    // The process-wide instance that guards the host-name cache.
    static MutexLock& hostNameLock();

private:
    HANDLE handle;
};
