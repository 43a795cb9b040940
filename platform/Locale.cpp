/*
 * Answers Windows locale queries from the POSIX locale environment and a fixed table of known
 * locales. systemLocale parses the environment text into a language and a country and looks them
 * up by name. GetLocaleInfoA also accepts a numeric identifier, found through rowById. Either way,
 * the answer comes from one Resolved record.
 */
#include "Locale.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

struct LocaleRow {
    const char* name; // language_COUNTRY as POSIX writes it
    LCID id;
    const char* language;
    const char* country;
};

// nb_NO and no_NO share one identifier, and a lookup by identifier stops at the first of them,
// no_NO; both rows carry the same abbreviations.
const LocaleRow rows[] = {
    {"en_US", 0x0409, "ENU", "USA"}, {"en_GB", 0x0809, "ENG", "GBR"},
    {"de_DE", 0x0407, "DEU", "DEU"}, {"es_ES", 0x0c0a, "ESN", "ESP"},
    {"fr_FR", 0x040c, "FRA", "FRA"}, {"it_IT", 0x0410, "ITA", "ITA"},
    {"ja_JP", 0x0411, "JPN", "JPN"}, {"zh_TW", 0x0404, "CHT", "TWN"},
    {"zh_CN", 0x0804, "CHS", "CHN"}, {"da_DK", 0x0406, "DAN", "DNK"},
    {"fi_FI", 0x040b, "FIN", "FIN"}, {"no_NO", 0x0414, "NOR", "NOR"},
    {"nb_NO", 0x0414, "NOR", "NOR"}, {"sv_SE", 0x041d, "SVE", "SWE"},
};

struct Resolved {
    LCID id;
    std::string language;
    std::string country;
};

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The system default locale: its language and country letters from the environment.
Resolved systemLocale()
{
    const char* text = SystemLocaleText();
    std::string name = text ? text : "";
    // The codeset and modifier are dropped: "de_DE.UTF-8" becomes "de_DE", with lang "de" and
    // country "DE", which matches the de_DE row.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        name = "en_US";
    std::string lang = name.substr(0, name.find('_'));
    std::string country = name.find('_') == std::string::npos ? "" : name.substr(lang.size() + 1);
    for (const LocaleRow& row : rows) {
        // A bare two-letter language takes the first row of that language, so "zh" gives zh_TW and
        // "no" gives no_NO.
        bool same = country.empty()
                        ? std::strncmp(row.name, (lang + "_").c_str(), 3) == 0 && lang.size() == 2
                        : name == row.name;
        if (same)
            return {row.id, row.language, row.country};
    }
    // Unknown locales are built from their letters: "pt_BR" gives language "PTB" and country "BR",
    // while a bare "pt" gives "PT" and an empty country.
    return {LOCALE_CUSTOM_UNSPECIFIED, upper(lang + country.substr(0, 1)), upper(country)};
}

bool rowById(LCID id, Resolved& out)
{
    for (const LocaleRow& row : rows) {
        if (row.id == id) {
            out = {row.id, row.language, row.country};
            return true;
        }
    }
    return false;
}

} // namespace

const char* SystemLocaleText()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value)
            return value;
    }
    return nullptr;
}

LCID GetSystemDefaultLCID()
{
    return systemLocale().id;
}

int GetLocaleInfoA(LCID locale, LCTYPE item, LPSTR buf, int size)
{
    Resolved loc;
    if (locale == LOCALE_SYSTEM_DEFAULT || locale == LOCALE_USER_DEFAULT ||
        locale == LOCALE_CUSTOM_UNSPECIFIED) {
        loc = systemLocale();
    } else if (!rowById(locale, loc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text;
    if (item == LOCALE_ILANGUAGE) {
        char digits[8];
        // Writes the low 16 bits as four hex digits: 0x0409 gives "0409", and an unknown locale's
        // 0x1000 gives "1000".
        std::snprintf(digits, sizeof digits, "%04x", loc.id & 0xffffu);
        text = digits;
    } else if (item == LOCALE_SABBREVLANGNAME) {
        text = loc.language;
    } else if (item == LOCALE_SABBREVCTRYNAME) {
        text = loc.country;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int need = static_cast<int>(text.size()) + 1;
    // Size 0 only measures and leaves buf untouched; "ENU" needs 4, its three letters plus the
    // terminator.
    if (size == 0)
        return need;
    if (!buf || size < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buf, text.c_str(), static_cast<size_t>(need));
    return need;
}
