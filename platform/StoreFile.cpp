#include "StoreFile.h"

#include "FaultHooks.h"

#include "ProcessStart.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

// The file a store's path leads to through symbolic links (itself when it is none); a link
// may lead to a file not made yet. 0, or an errno: ELOOP for links without end.
int storeTarget(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {
        };
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0)
            return errno;
        if (static_cast<size_t>(n) >= link.size())
            continue; // the link changed meanwhile: read it again
        const std::string next(link.data(), static_cast<size_t>(n));
        const size_t slash = target.rfind('/');
        target = (!next.empty() && next.front() == '/') || slash == std::string::npos
                     ? next
                     : target.substr(0, slash + 1) + next;
    }
    return ELOOP;
}

// Gives the new copy behind fd what the old file had: its owner and group where this process
// may (a member of the file's group may give that group), so that those who shared the old
// file share the new, and then its mode.
int keepAccess(int fd, const struct stat& old)
{
    struct stat made {
    };
    if (::fstat(fd, &made) != 0)
        return errno;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0 && made.st_gid != old.st_gid &&
        ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Not this writer's to give: the copy keeps the writer's own group.
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

// The descriptor that ends the waits for a lock once readable (-1: none), and how many wait.
std::atomic<int> lockWaitEnd{-1};
std::atomic<int> lockWaiters{0};

// Takes the lock on fd, the lock file `name`. Another holder's lock is asked for again at
// growing pauses (flock cannot wait for it and for a descriptor at once); the program says
// what it waits for once the wait outlasts a moment. 0, or an errno (EINTR: the wait was
// ended).
int waitForLock(int fd, const std::string& name)
{
    const auto take = [fd] {
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EINTR)
                return errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
        }
        return 0;
    };
    int err = take();
    if (err != EWOULDBLOCK)
        return err;
    struct Waiting {
        Waiting() { ++lockWaiters; }
        ~Waiting() { --lockWaiters; }
    } waiting;
    const auto notice = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(PlatformLockNoticeMilliseconds(1000));
    bool said = false;
    for (int pause = 1;; pause = std::min(pause * 2, 100)) {
        if (!said && std::chrono::steady_clock::now() >= notice) {
            std::fprintf(stderr, "%s: waiting for %s, held by another program\n", ProgramName(),
                         name.c_str());
            said = true;
        }
        // A negative descriptor is left out: the poll is then only the pause.
        pollfd end{lockWaitEnd.load(), POLLIN, 0};
        if (::poll(&end, 1, pause) > 0 && end.revents != 0)
            return EINTR;
        if ((err = take()) != EWOULDBLOCK)
            return err;
    }
}

} // namespace

void SetStoreLockWaitEnd(int descriptor)
{
    lockWaitEnd.store(descriptor);
}

bool StoreLockWaited()
{
    return lockWaiters.load() > 0;
}

int readStoreFile(const std::string& path, std::string& content, struct stat* identity)
{
    content.clear();
    // Non-blocking, so that opening a FIFO without a writer cannot hang; cleared below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat st {
    };
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    else if (static_cast<unsigned long long>(st.st_size) > StoreFileLimit)
        err = EFBIG;
    else if (::fcntl(fd, F_SETFL, 0) != 0)
        err = errno;
    // Read straight into the text, which takes the file's size at once: a store read in small
    // pieces would be copied again with each growth.
    if (!err)
        content.reserve(static_cast<size_t>(st.st_size) + 1);
    while (!err) {
        const size_t had = content.size();
        content.resize(std::max(content.capacity(), had + 1));
        const ssize_t n = ::read(fd, content.data() + had, content.size() - had);
        content.resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            err = errno;
        else if (n == 0)
            break;
        else if (content.size() > StoreFileLimit)
            err = EFBIG; // grew while being read
    }
    ::close(fd);
    if (err)
        content.clear();
    else if (identity)
        *identity = st;
    return err;
}

int replaceStoreFile(const StoreFileLock& lock, const std::string& storePath,
                     const std::string& text)
{
    if (lock.error)
        return lock.error;
    // What no reader would take back is not written: the store stays as it was.
    if (text.size() > StoreFileLimit)
        return EFBIG;
    std::string path;
    if (int err = storeTarget(storePath, path))
        return err;
    // Only the lock's holder writes the copy: one standing there was left by a writer that died.
    const std::string copy = path + ".tmp";
    if (::unlink(copy.c_str()) != 0 && errno != ENOENT)
        return errno;
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int err = 0;
    for (size_t done = 0; done < text.size() && !err;) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            err = n < 0 ? errno : EIO;
        else
            done += static_cast<size_t>(n);
    }
    struct stat old {
    };
    if (!err && ::stat(path.c_str(), &old) == 0)
        err = keepAccess(fd, old);
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err)
        PlatformHoldPoint("store.written");
    if (!err && ::rename(copy.c_str(), path.c_str()) != 0)
        err = errno;
    if (err)
        ::unlink(copy.c_str());
    return err;
}

StoreFileLock::StoreFileLock(const std::string& storePath)
{
    // Writers through a link and through the file's own name queue on one lock.
    std::string path;
    if ((error = storeTarget(storePath, path)))
        return;
    fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
        return;
    }
    error = waitForLock(fd, path + ".lock");
}

StoreFileLock::~StoreFileLock()
{
    if (fd >= 0)
        ::close(fd);
}
