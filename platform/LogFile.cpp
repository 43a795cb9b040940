#include "LogFile.h"

#include "FaultHooks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace
{

int openLog(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
}

bool full(int fd, size_t adding, unsigned long long limit)
{
    struct stat st {
    };
    return ::fstat(fd, &st) == 0 && st.st_size > 0 &&
           static_cast<unsigned long long>(st.st_size) + adding > limit;
}

// The descriptor to append to after the full log behind fd is rotated, by this process or by
// another; fd is closed when another is returned. -1 with errno when the new log cannot be
// opened.
int rotate(const std::string& path, int fd, size_t adding, unsigned long long limit)
{
    // Taken by another process: it is renaming this file, and the line goes into its copy.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fd;
    struct stat mine {
    }, named{};
    const bool same = ::fstat(fd, &mine) == 0 && ::lstat(path.c_str(), &named) == 0 &&
                      mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
    if (same && !full(fd, adding, limit))
        return fd;
    if (same) {
        PlatformHoldPoint("log.rotating");
        ::rename(path.c_str(), (path + ".1").c_str());
    }
    // Renamed now, here or by another process that found it full first: a new log begins.
    ::close(fd);
    return openLog(path);
}

} // namespace

int AppendToLog(const std::string& path, const std::string& text, unsigned long long limit)
{
    int fd = openLog(path);
    if (fd < 0)
        return errno;
    if (limit > 0 && full(fd, text.size(), limit)) {
        PlatformHoldPoint("log.measured");
        fd = rotate(path, fd, text.size(), limit);
        if (fd < 0)
            return errno;
    }
    int err = 0;
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return err;
}
