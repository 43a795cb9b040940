#include "OutOfMemory.h"

#include <cxxabi.h>
#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <typeinfo>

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

bool outOfMemoryException(const std::type_info* type)
{
    return type != nullptr &&
           (*type == typeid(std::bad_alloc) || *type == typeid(std::bad_array_new_length));
}

// Asks for no memory: neither the exception nor its type name is copied.
[[noreturn]] void onTerminate()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (outOfMemoryException(type) || (type == nullptr && ranOut.load()))
        exitOutOfMemory();
    if (const std::terminate_handler previous = previousHandler.load())
        previous();
    std::abort();
}

__attribute__((constructor(101))) void installAtLoad()
{
    if (std::get_new_handler() == nullptr)
        std::set_new_handler(noteRanOut);
    previousHandler.store(std::set_terminate(onTerminate));
}

} // namespace

void exitOutOfMemory()
{
    static const char said[] = ": out of memory\n";
    char line[128];
    const char* name = program_invocation_short_name;
    size_t length = name ? strnlen(name, sizeof line - sizeof said) : 0;
    std::memcpy(line, name, length);
    std::memcpy(line + length, said, sizeof said - 1);
    length += sizeof said - 1;
    for (size_t written = 0; written < length;) {
        const ssize_t n = ::write(2, line + written, length - written);
        if (n <= 0 && errno != EINTR)
            break;
        written += n > 0 ? static_cast<size_t>(n) : 0;
    }
    _exit(outOfMemoryExitCode);
}
