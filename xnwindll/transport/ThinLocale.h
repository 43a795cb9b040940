// The process locale code (LOCALE_ID): the system's default locale turned into one number,
// computed by the first ThinLocale of the process and kept for its life.
#pragma once

#include "Str.h"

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
    static inline int locale_id = 0;
    // The locale text the code was computed from.
    static inline Str localeText;
};
