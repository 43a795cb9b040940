#include "ReplyLimit.h"

#include <cerrno>
#include <cstdlib>

namespace ReplyLimit {

std::uint64_t bytes()
{
    const char* env = std::getenv("XN_REPLY_LIMIT");
    if (env == nullptr || *env < '0' || *env > '9')
        return defaultBytes;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(env, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0)
        return defaultBytes;
    return value;
}

std::uint64_t objects()
{
    const std::uint64_t n = bytes() / leastObjectBytes;
    return n == 0 ? 1 : n;
}

} // namespace ReplyLimit
