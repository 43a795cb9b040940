/*
 * Gives a held child and the test two FIFOs in a fresh temporary folder. reached() reads one line
 * from "held", release() writes "go" to "release", and ended() writes "ended" into "held" itself
 * so that a pending reached() returns.
 */
#include "HoldPoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace
{

void say(int fd, const char* line)
{
    for (const char* p = line; *p;) {
        // Repeats write() until the whole line is out; a failed or empty write gives up without a
        // word.
        const ssize_t n = ::write(fd, p, std::char_traits<char>::length(p));
        if (n <= 0)
            return;
        p += n;
    }
}

} // namespace

HoldPoint::HoldPoint(const std::string& point)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "xnhold.XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a folder for the hold point");
    folder = pattern;
    value = point + ":" + folder;
    // Both ends stay open here, so that neither side's open waits for the other.
    if (::mkfifo((folder + "/held").c_str(), 0600) != 0 ||
        ::mkfifo((folder + "/release").c_str(), 0600) != 0 ||
        (heldFd = ::open((folder + "/held").c_str(), O_RDWR | O_CLOEXEC)) < 0 ||
        (releaseFd = ::open((folder + "/release").c_str(), O_RDWR | O_CLOEXEC)) < 0)
        throw std::runtime_error("cannot make the FIFOs of the hold point");
}

HoldPoint::~HoldPoint()
{
    // Released first, so a process still held goes on before the FIFOs are removed.
    release();
    ::close(heldFd);
    ::close(releaseFd);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string HoldPoint::reached()
{
    std::string line;
    char c = 0;
    // One byte at a time, so exactly one line is taken and a following line stays in the FIFO; the
    // newline is dropped.
    while (::read(heldFd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

void HoldPoint::release()
{
    say(releaseFd, "go\n");
}

void HoldPoint::ended()
{
    say(heldFd, "ended\n");
}
