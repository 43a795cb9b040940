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
#include <cstring>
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

// Gives the new copy behind fd, while it is still empty, what the store had: its owner and
// group where this process may, so that those who shared the old file share the new, and then
// its mode. 0, or an errno.
int keepAccess(int fd, const struct stat& store)
{
    struct stat made {
    };
    if (::fstat(fd, &made) != 0)
        return errno;
    if (made.st_uid != store.st_uid) {
        // Owner and group at once, where the writer may give both (root may). A writer who may
        // not give the owner keeps its own.
        if (::fchown(fd, store.st_uid, store.st_gid) == 0)
            made.st_gid = store.st_gid;
        else if (errno != EPERM)
            return errno;
    }
    if (made.st_gid != store.st_gid) {
        // The group alone, which a member of it may give. A writer outside the store's group
        // keeps its own.
        if (::fchown(fd, static_cast<uid_t>(-1), store.st_gid) != 0 && errno != EPERM)
            return errno;
    }
    // Set last: a change of owner clears the set-user-ID and set-group-ID bits.
    return ::fchmod(fd, store.st_mode & 07777) == 0 ? 0 : errno;
}

// Opens the lock file beside a store, making it as the store's other files are made (0666 less
// the umask, in the folder's group): whoever may change the store may take its lock. One that
// another user made and this one may not write is opened for reading, which is all a lock
// needs (a network file system may want it open for writing, so that comes first).
// Non-blocking, so that a FIFO there cannot hang the open. 0, or an errno: EINVAL when the name
// holds no regular file.
int openLock(const std::string& file, int& fd)
{
    fd = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // Made only where there is none: O_CREAT on another user's file can be refused (a folder
    // with the sticky bit under fs.protected_regular).
    if (fd < 0 && errno == ENOENT)
        fd = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return err; // why it could not be made or written, not that it is not there
    }
    struct stat st {
    };
    const int err = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (err) {
        ::close(fd);
        fd = -1;
    }
    return err;
}

// Writes the whole text to fd; 0, or an errno.
int writeAll(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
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
                     const std::string& text, std::string* problem)
{
    if (lock.error) {
        if (problem)
            *problem = lock.problem();
        return lock.error;
    }
    // What no reader would take back is not written: the store stays as it was.
    if (text.size() > StoreFileLimit) {
        if (problem)
            *problem =
                "the change would make it larger than " + std::to_string(StoreFileLimit) + " bytes";
        return EFBIG;
    }
    std::string path;
    if (int err = storeTarget(storePath, path)) {
        if (problem)
            *problem = std::string("its symbolic links lead nowhere: ") + std::strerror(err);
        return err;
    }
    // The store's access, which its copy has from its first byte on: a private store's
    // content is never readable by more users than the store itself.
    struct stat store {
    };
    const bool replacing = ::stat(path.c_str(), &store) == 0;
    if (!replacing && errno != ENOENT) {
        const int err = errno;
        if (problem)
            *problem = std::string("it cannot be replaced: ") + std::strerror(err);
        return err;
    }
    // Only the lock's holder writes the copy: one standing there was left by a writer that
    // died. Anything else there (a folder) is not the copy's to remove.
    const std::string copy = path + ".tmp";
    const auto copyFailed = [&](int err) {
        if (problem)
            *problem = "its temporary copy " + copy + " cannot be made: " + std::strerror(err);
        return err;
    };
    if (::unlink(copy.c_str()) != 0 && errno != ENOENT)
        return copyFailed(errno);
    // A new store takes the mode of any new file; a replaced one's copy is made no wider than
    // the store, and given its exact access below before anything is written.
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          replacing ? store.st_mode & 0777 : 0666);
    if (fd < 0)
        return copyFailed(errno);
    PlatformHoldPoint("store.opened");
    int err = replacing ? keepAccess(fd, store) : 0;
    if (!err)
        PlatformHoldPoint("store.made");
    if (!err)
        err = writeAll(fd, text);
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err)
        PlatformHoldPoint("store.written");
    if (!err && ::rename(copy.c_str(), path.c_str()) != 0)
        err = errno;
    if (err) {
        ::unlink(copy.c_str());
        if (problem)
            *problem = std::string("it cannot be replaced: ") + std::strerror(err);
    }
    return err;
}

StoreFileLock::StoreFileLock(const std::string& storePath)
{
    // Writers through a link and through the file's own name queue on one lock.
    std::string path;
    file = storePath + ".lock";
    if ((error = storeTarget(storePath, path)))
        return;
    file = path + ".lock";
    if ((error = openLock(file, fd)))
        return;
    error = waitForLock(fd, file);
}

std::string StoreFileLock::problem() const
{
    if (!error)
        return "";
    return "its lock file " + file + " cannot be taken: " +
           (error == EINVAL ? "it is not a regular file" : std::strerror(error));
}

StoreFileLock::~StoreFileLock()
{
    if (fd >= 0)
        ::close(fd);
}
