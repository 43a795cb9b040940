#include "ProgramOutput.h"

#include "ProcessStart.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// The errno of the first write to standard output that failed; 0 while none did. The C
// library keeps only a flag, and a later call overwrites errno.
std::atomic<int> firstCause{0};
std::atomic<bool> lossSaid{false};

bool keepCause(int cause)
{
    int none = 0;
    firstCause.compare_exchange_strong(none, cause != 0 ? cause : EIO);
    return false;
}

// Finishes standard output; the system's reason some of it was lost, or empty when all of it
// was written.
std::string outputFailure()
{
    flushOutput();
    const int duplicate = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (duplicate >= 0 && close(duplicate) != 0 && errno != EINTR)
        keepCause(errno);
    if (const int cause = firstCause.load())
        return std::strerror(cause);
    // A write of the C library's own (a flush when its buffer filled) failed unseen.
    return std::ferror(stdout) ? "an earlier write failed" : "";
}

} // namespace

bool writeOutput(const char* data, std::size_t size)
{
    errno = 0;
    return size == 0 || std::fwrite(data, 1, size, stdout) == size || keepCause(errno);
}

bool printOutput(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    errno = 0;
    const int written = std::vprintf(format, arguments);
    va_end(arguments);
    return written >= 0 || keepCause(errno);
}

bool flushOutput()
{
    errno = 0;
    return std::fflush(stdout) == 0 || keepCause(errno);
}

int endProgram(int exitCode, const std::string& done)
{
    const std::string lost = outputFailure();
    if (!lost.empty()) {
        if (!lossSaid.exchange(true)) {
            const std::string line = std::string(ProgramName()) +
                                     ": the output could not be written: " + lost +
                                     (done.empty() ? "" : "; " + done) + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        exitCode = exitCode == 0 ? 1 : exitCode;
    }
    if (std::fflush(stderr) != 0 || std::ferror(stderr))
        exitCode = exitCode == 0 ? 1 : exitCode;
    return exitCode;
}
