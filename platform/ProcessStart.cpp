#include "ProcessStart.h"

#include "OutOfMemory.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

// The mark of a program's executable (program/ProgramStart.cpp); absent in any other process.
extern "C" {
__attribute__((weak)) extern const char xnProgramStart;
}

namespace {

bool wasClosed[3];

// A closed stream is filled with /dev/null opened the other way round, so that a program's
// reads of a closed input and writes to a closed output fail (EBADF) instead of going nowhere.
void fillStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || wasClosed[fd])
            continue;
        wasClosed[fd] = true;
        // Not closed on exec: a program started from here finds the stream as unusable as it
        // is here, never free for the first file it opens.
        const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            dup3(opened, fd, 0);
            close(opened);
        }
    }
}

// The write that raised the signal fails with its own error (EFBIG, EPIPE) once this returns.
void doNothing(int) {}

void catchQuietly(int signal)
{
    struct sigaction action = {};
    action.sa_handler = doNothing;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Runs when the platform library loads, before any library of the system can open a descriptor
// or build an object, but only in a program of the system's own.
__attribute__((constructor(101))) void startAtLoad()
{
    if (&xnProgramStart != nullptr)
        startProcess();
}

}  // namespace

void startProcess()
{
    static std::once_flag started;
    std::call_once(started, [] {
        fillStandardDescriptors();
        catchQuietly(SIGXFSZ);
        installOutOfMemoryHandlers();
    });
}

void catchBrokenPipe()
{
    catchQuietly(SIGPIPE);
}

bool standardStreamWasClosed(int fd)
{
    return fd >= 0 && fd <= 2 && wasClosed[fd];
}

const char* ProgramName()
{
    return program_invocation_short_name;
}
