// Numeric settings from the environment, read by one function so that every reader of a
// setting takes the same values and says the same of those it cannot take.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace EnvironmentSetting {

// The value of the environment variable `name` when it is a whole number, decimal digits alone,
// from least to most. Unset or empty: none. Any other value is not understood: none, and it is
// said once on standard error (the setting, its value, the numbers it takes in `unit`, and
// `instead`, what the caller uses in its place).
std::optional<std::uint64_t> number(const char* name, std::uint64_t least, std::uint64_t most,
                                    const char* unit, const std::string& instead);

// Seconds as a setting's message says them ("15 seconds", "0.3 seconds").
std::string secondsText(long milliseconds);
// How long something took, in seconds to the nearest tenth ("0.6 seconds" for 550 to 649
// milliseconds).
std::string tenthsText(long milliseconds);

// "SELECTTIMEOUT" in milliseconds: seconds from 1 to a day; fallbackMilliseconds when it is
// unset or not understood.
long selectTimeout(long fallbackMilliseconds);

constexpr std::uint64_t mostSelectTimeoutSeconds = 86400;

} // namespace EnvironmentSetting
