/*
 * Reads the reply byte bound from the environment on every call and derives the object bound from
 * it.
 */
#include "ReplyLimit.h"

#include "EnvironmentSetting.h"

#include <string>

namespace ReplyLimit {

std::uint64_t bytes()
{
    return EnvironmentSetting::number("XN_REPLY_LIMIT", 1, mostBytes, "bytes",
                                      std::to_string(defaultBytes) + " bytes")
        .value_or(defaultBytes);
}

std::uint64_t objects()
{
    // Kept at least 1: a bound of 10 bytes gives 10 / 16 = 0, raised to 1.
    const std::uint64_t n = bytes() / leastObjectBytes;
    return n == 0 ? 1 : n;
}

} // namespace ReplyLimit
