/*
 * Parses numeric environment settings: number() reads a variable and accepts only plain decimal
 * digits within a range. For any other value it warns once per distinct text on standard error
 * through sayOnce, naming what is used instead. selectTimeout applies this to SELECTTIMEOUT in
 * seconds and returns milliseconds.
 */
#include "EnvironmentSetting.h"

#include "ProcessStart.h"
#include "ProgramUsage.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace EnvironmentSetting {

namespace
{

// Whole numbers only: no sign, blank, exponent or fraction, and nothing that does not fit.
bool parse(const char* text, std::uint64_t& value)
{
    value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        const auto digit = static_cast<std::uint64_t>(*p - '0');
        // value * 10 + digit fits in 64 bits exactly when value is at most (UINT64_MAX - digit) /
        // 10, so 18446744073709551616 is refused while 18446744073709551615 is taken.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

// Each statement once per process, however often the setting is read.
void sayOnce(const std::string& statement)
{
    static std::mutex mutex;
    static std::set<std::string> said;
    const std::lock_guard<std::mutex> lock(mutex);
    if (said.insert(statement).second)
        std::fprintf(stderr, "%s: %s\n", ProgramName(), statement.c_str());
}

} // namespace

std::optional<std::uint64_t> number(const char* name, std::uint64_t least, std::uint64_t most,
                                    const char* unit, const std::string& instead)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    std::uint64_t value = 0;
    if (parse(text, value) && value >= least && value <= most)
        return value;
    sayOnce(std::string("The setting ") + name + "=\"" + Shown(text) +
            "\" is not understood (a whole number of " + unit + " from " + std::to_string(least) +
            " to " + std::to_string(most) + "); used instead: " + instead + ".");
    return std::nullopt;
}

std::string secondsText(long milliseconds)
{
    std::string text = std::to_string(milliseconds / 1000);
    if (const long rest = milliseconds % 1000; rest != 0) {
        // Adding 1000 keeps leading zeros: a rest of 300 gives "1300", then "300", trimmed to "3",
        // so 300 ms reads "0.3 seconds".
        std::string fraction = std::to_string(1000 + rest).substr(1);
        while (fraction.back() == '0')
            fraction.pop_back();
        text += "." + fraction;
    }
    return text + (milliseconds == 1000 ? " second" : " seconds");
}

std::string tenthsText(long milliseconds)
{
    // Rounds to the nearest 100 ms: 550 becomes 600 and 649 becomes 699, and both are cut to 600.
    return secondsText((milliseconds + 50) / 100 * 100);
}

long selectTimeout(long fallbackMilliseconds)
{
    const std::optional<std::uint64_t> seconds =
        number("SELECTTIMEOUT", 1, mostSelectTimeoutSeconds, "seconds",
               secondsText(fallbackMilliseconds));
    // The most, 86400 seconds, is 86400000 ms, which fits even a 32-bit long.
    return seconds ? static_cast<long>(*seconds) * 1000 : fallbackMilliseconds;
}

} // namespace EnvironmentSetting
