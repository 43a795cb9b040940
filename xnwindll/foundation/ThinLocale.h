// The process locale code (LOCALE_ID): the system's default locale turned into one number,
// computed by the first ThinLocale of the process and kept for its life. Threads that make
// their first ThinLocale at once wait for one computation.
#pragma once

#include "Str.h"

#include <atomic>
#include <mutex>

class ThinLocale
{
public:
    ThinLocale();
    ThinLocale(const ThinLocale& other);
    ThinLocale& operator=(const ThinLocale& other);
    ~ThinLocale();

    static int getLocale();
    // The code of a locale text: its first five characters against the table, else 1.
    static int localeCode(const char* text);

    // 0 until computed. Inline, so the two builds of the library share it.
    static inline std::atomic<int> locale_id{0};
    // The locale text the code was computed from, written before locale_id.
    static inline Str localeText;

private:
    static inline std::mutex computing;
};
