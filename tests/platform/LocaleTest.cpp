/*
 * Checks GetLocaleInfoA against the system default locale taken from LC_ALL, LC_MESSAGES and LANG,
 * and checks its buffer-size and error rules. Each row of the first test sets the three variables
 * in its own workspace, then reads back the abbreviated language name, the country name and the
 * locale id.
 */
#include "Locale.h"

#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Reads one item of the system default into a zeroed 16-byte buffer. A zero return becomes
// "(failed)", so a failed call shows up as a mismatch with the row.
std::string item(LCTYPE what)
{
    char buf[16] = {};
    return GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, what, buf, sizeof buf) ? buf : "(failed)";
}

TEST(LocaleTest, SystemDefaultFromTheEnvironment)
{
    // The rows show the precedence: a non-empty LC_ALL wins over LC_MESSAGES, which wins over
    // LANG. An empty value counts as unset, so en_GB comes from LANG. C, POSIX, C.UTF-8 and no
    // setting at all each give 0409. A codeset or @modifier suffix is read past.
    struct Row {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* language;
        const char* country;
        const char* id;
    } rows[] = {
        {nullptr, nullptr, nullptr, "ENU", "USA", "0409"},
        {nullptr, nullptr, "C", "ENU", "USA", "0409"},
        {nullptr, nullptr, "POSIX", "ENU", "USA", "0409"},
        {nullptr, nullptr, "C.UTF-8", "ENU", "USA", "0409"},
        {nullptr, nullptr, "de_DE.UTF-8", "DEU", "DEU", "0407"},
        {nullptr, "ja_JP.eucJP", "de_DE", "JPN", "JPN", "0411"},
        {"fr_FR@euro", "ja_JP", "de_DE", "FRA", "FRA", "040c"},
        {"", "", "en_GB.UTF-8", "ENG", "GBR", "0809"},
        {nullptr, nullptr, "es_ES", "ESN", "ESP", "0c0a"},
        {nullptr, nullptr, "it_IT", "ITA", "ITA", "0410"},
        {nullptr, nullptr, "zh_TW", "CHT", "TWN", "0404"},
        {nullptr, nullptr, "zh_CN", "CHS", "CHN", "0804"},
        {nullptr, nullptr, "da_DK", "DAN", "DNK", "0406"},
        {nullptr, nullptr, "fi_FI", "FIN", "FIN", "040b"},
        {nullptr, nullptr, "no_NO", "NOR", "NOR", "0414"},
        {nullptr, nullptr, "sv_SE", "SVE", "SWE", "041d"},
        {nullptr, nullptr, "de", "DEU", "DEU", "0407"},
        {nullptr, nullptr, "pt_BR.UTF-8", "PTB", "BR", "1000"},
    };
    for (const Row& row : rows) {
        TempWorkspace env;
        env.setEnv("LC_ALL", row.lcAll);
        env.setEnv("LC_MESSAGES", row.lcMessages);
        env.setEnv("LANG", row.lang);
        // Failures are labelled by LANG, since most rows vary only it.
        std::string what = row.lang ? row.lang : "(unset)";
        EXPECT_EQ(item(LOCALE_SABBREVLANGNAME), row.language) << what;
        EXPECT_EQ(item(LOCALE_SABBREVCTRYNAME), row.country) << what;
        EXPECT_EQ(item(LOCALE_ILANGUAGE), row.id) << what;
    }
}

TEST(LocaleTest, BufferRules)
{
    // With no buffer and size 0, the call gives the size needed: three letters plus the NUL, so 4.
    EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SABBREVLANGNAME, nullptr, 0), 4);
    char buf[4];
    EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SABBREVLANGNAME, buf, 4), 4);
    EXPECT_STREQ(buf, "DEU");
    // One byte short of that fails with ERROR_INSUFFICIENT_BUFFER instead of cutting the text.
    EXPECT_EQ(GetLocaleInfoA(0x0407, LOCALE_SABBREVLANGNAME, buf, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // An unknown item and an unknown locale id each give 0; only the second call's error is
    // checked.
    EXPECT_EQ(GetLocaleInfoA(0x0407, 0x9999, buf, 4), 0);
    EXPECT_EQ(GetLocaleInfoA(0x7777, LOCALE_SABBREVLANGNAME, buf, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace
