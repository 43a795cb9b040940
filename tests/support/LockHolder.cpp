/*
 * Forks a child that opens and flocks the file, reports the outcome as one byte, then blocks
 * reading the release pipe. Closing the parent's end, or the parent ending, lets the child exit
 * and drop the lock.
 */
#include "LockHolder.h"

#include "ForkedChild.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

LockHolder::LockHolder(const std::string& path)
{
    int ready[2], release[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (pipe2(release, O_CLOEXEC) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    pid = forkChild();
    if (pid == 0) {
        close(ready[0]);
        close(release[1]);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        const char held = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 1 : 0;
        // Held until the test closes its end of the release pipe, or ends.
        char end = 0;
        if (write(ready[1], &held, 1) == 1)
            while (read(release[0], &end, 1) < 0 && errno == EINTR) {
            }
        endChild(0);
    }
    close(ready[1]);
    close(release[0]);
    char held = 0;
    // If the child dies before writing, this read sees end of file, since the parent closed its
    // copy of the write end; holding then stays false.
    holding = pid > 0 && read(ready[0], &held, 1) == 1 && held == 1;
    close(ready[0]);
    releaseEnd = release[1];
}

LockHolder::~LockHolder()
{
    release();
}

void LockHolder::release()
{
    if (releaseEnd >= 0)
        close(releaseEnd);
    releaseEnd = -1;
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    pid = -1;
}
