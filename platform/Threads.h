// Stands in for Windows threads, critical sections, mutexes and waits, over POSIX threads.
// Handles are objects of this layer; CloseHandle releases them (a running thread goes on).
//
// Linux has no safe way to end another thread, so there is no TerminateThread. Instead an
// owner asks a thread it created to stop (RequestThreadStop); the thread sees it through
// ThreadStopRequested at its next check, and any alertable wait it is in (SleepEx,
// WaitForSingleObjectEx with alertable TRUE) ends at once with WAIT_IO_COMPLETION. Code that
// blocks elsewhere (sockets) checks the flag between bounded waits. A thread still suspended
// when asked to stop ends without running its routine.
#pragma once

#include "LastError.h"
#include "WinTypes.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

#define INFINITE 0xFFFFFFFFu
#define CREATE_SUSPENDED 0x00000004u
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_IO_COMPLETION 0x000000C0u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
#define ERROR_NOT_OWNER 288L

// The stack size is a lower bound: the C library and sanitizers need more than Windows code
// assumed, so no thread gets less than this layer's minimum.
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE routine, LPVOID arg,
                    DWORD flags, DWORD* threadId);
// The previous suspend count (1 for a thread created suspended, else 0); (DWORD)-1 on error.
DWORD ResumeThread(HANDLE thread);
BOOL CloseHandle(HANDLE handle);
DWORD GetCurrentThreadId();

// A thread's handle is signalled when its routine has returned; a mutex's when it is free.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable);
void Sleep(DWORD milliseconds);
DWORD SleepEx(DWORD milliseconds, BOOL alertable);

// An unnamed mutex that the owning thread may take again; the name is ignored.
HANDLE CreateMutexA(void* security, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// Cooperative stop: see the comment at the head of this file.
BOOL RequestThreadStop(HANDLE thread);
BOOL ThreadStopRequested();

// A recursive lock owned by the caller's record; waiting for it has no time-out.
struct CRITICAL_SECTION {
    void* lock;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
