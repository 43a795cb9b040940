#include "OutOfMemory.h"

#include "ProcessStart.h"

#include <cxxabi.h>
#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>

namespace
{

const int outOfMemoryExitCode = 1;

// Whether an allocation failed: a throw whose exception could then not be made ends in
// std::terminate without an active exception.
std::atomic<bool> ranOut{false};
std::atomic<std::terminate_handler> previousHandler{nullptr};

// Called by operator new when an allocation fails. Once noted, new fails as it would without a
// handler: a std::bad_alloc, or null for the nothrow forms.
void noteRanOut()
{
    ranOut.store(true);
    std::set_new_handler(nullptr);
}

// Writes NAME, what and a line feed to standard error without allocating, and exits with 1.
[[noreturn]] void exitSaying(const char* what)
{
    char line[256];
    const char* name = ProgramName();
    size_t length = name ? strnlen(name, 100) : 0;
    std::memcpy(line, name, length);
    line[length++] = ':';
    line[length++] = ' ';
    const size_t said = strnlen(what, sizeof line - length - 1);
    std::memcpy(line + length, what, said);
    length += said;
    line[length++] = '\n';
    for (size_t written = 0; written < length;) {
        const ssize_t n = ::write(2, line + written, length - written);
        if (n <= 0 && errno != EINTR)
            break;
        written += n > 0 ? static_cast<size_t>(n) : 0;
    }
    _exit(outOfMemoryExitCode);
}

// Whether a small allocation fails now, as the exception of a throw did when it could not be
// made.
bool memoryShort()
{
    void* probe = std::malloc(1024);
    std::free(probe);
    return probe == nullptr;
}

// Asks for no memory: the exception is looked at where it stands (a rethrow of the exception
// being handled makes no copy).
[[noreturn]] void onTerminate()
{
    if (abi::__cxa_current_exception_type() == nullptr) {
        if (ranOut.load() && memoryShort())
            exitOutOfMemory();
    } else {
        try {
            throw;
        } catch (const std::bad_alloc&) {
            exitOutOfMemory();
        } catch (const std::system_error& failure) {
            // A thread that could not get its stack, or another resource the system ran out of.
            const int code = failure.code().value();
            if (failure.code().category() == std::generic_category() &&
                (code == ENOMEM || code == EAGAIN))
                exitSaying(failure.what());
        } catch (...) {
        }
    }
    if (const std::terminate_handler previous = previousHandler.load())
        previous();
    std::abort();
}

} // namespace

void installOutOfMemoryHandlers()
{
    if (std::get_new_handler() == nullptr)
        std::set_new_handler(noteRanOut);
    previousHandler.store(std::set_terminate(onTerminate));
}

void exitOutOfMemory()
{
    exitSaying("out of memory");
}
