// The bound on what one reply may bring in all: output text, and objects for a find or a paged
// query. A single message is bounded by the framing already; a server that never ends its reply
// would otherwise fill memory or the disk of whoever reads it.
#pragma once

#include <cstdint>

namespace ReplyLimit {

// Bytes of reply one request may receive (its texts and their message headers, as XnClient
// counts them): "XN_REPLY_LIMIT" (a decimal byte count from 1 to mostBytes, read on each call
// so tests and long-lived hosts see a change; a connection reads it once), 1 GiB when unset or
// not understood (which is said, see EnvironmentSetting).
std::uint64_t bytes();

// Objects one find may gather: as many as the byte bound can carry at the least size of one.
std::uint64_t objects();

constexpr std::uint64_t defaultBytes = 1ULL << 30;
// No setting lifts the bound: 1 TiB at the most.
constexpr std::uint64_t mostBytes = 1ULL << 40;
// The least reply text one object takes: its class and name lines.
constexpr std::uint64_t leastObjectBytes = 16;

} // namespace ReplyLimit
