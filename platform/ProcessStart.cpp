#include "ProcessStart.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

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

// Runs when the platform library loads, before any library of the system can open a descriptor.
__attribute__((constructor(101))) void fillBeforeAnythingOpens()
{
    fillStandardDescriptors();
}

}  // namespace

void startProcess()
{
    fillStandardDescriptors();
    std::signal(SIGXFSZ, SIG_IGN);
}

bool standardStreamWasClosed(int fd)
{
    return fd >= 0 && fd <= 2 && wasClosed[fd];
}

const char* ProgramName()
{
    return program_invocation_short_name;
}
