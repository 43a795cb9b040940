/*
 * Turns the system locale into one process-wide code, once: the first constructor reads the locale
 * text, stores it in localeText and publishes its table code in locale_id; later constructors and
 * getLocale only read it.
 */
#include "ThinLocale.h"

#include "MessageText.h"

#include <cstring>

namespace
{

const struct {
    const char* text;
    int code;
} localeCodes[] = {
    {"en_US", 3},  {"En_US", 11}, {"de_DE", 2},  {"es_ES", 4},  {"fr_FR", 5},  {"Ja_JP", 6},
    {"zh_TW", 7},  {"zh_CN", 8},  {"Da_DK", 9},  {"De_DE", 10}, {"Es_ES", 12}, {"Fi_FI", 13},
    {"Fr_FR", 14}, {"It_IT", 15}, {"No_NO", 16}, {"Sv_SE", 17}, {"da_DK", 18}, {"fi_FI", 19},
    {"it_IT", 20}, {"no_NO", 21}, {"sv_SE", 22},
};

} // namespace

ThinLocale::ThinLocale()
{
    if (locale_id.load(std::memory_order_acquire) != 0)
        return;
    std::lock_guard<std::mutex> hold(computing);
    // Rechecked under the lock so that a thread that waited for the first computation does not
    // compute again.
    if (locale_id.load(std::memory_order_relaxed) != 0)
        return;
    char buf[6] = "En_US";
    GetWinLocale(buf, sizeof buf);
    localeText = buf;
    locale_id.store(localeCode(buf), std::memory_order_release);
}

ThinLocale::ThinLocale(const ThinLocale&) {}

ThinLocale& ThinLocale::operator=(const ThinLocale&)
{
    return *this;
}

ThinLocale::~ThinLocale() {}

int ThinLocale::getLocale()
{
    return locale_id.load(std::memory_order_acquire);
}

int ThinLocale::localeCode(const char* text)
{
    for (const auto& row : localeCodes) {
        // Case matters: "fr_FR" gives 5 and "Fr_FR" 14; an unmatched or null text gives 1.
        if (text && std::strncmp(text, row.text, 5) == 0)
            return row.code;
    }
    return 1;
}
