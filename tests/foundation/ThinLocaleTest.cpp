/*
 * Tests ThinLocale, which maps a locale text to an integer code and, on the first construction in
 * a process, works out the code and text from the environment and keeps them in the static members
 * locale_id and localeText. Setting locale_id back to 0 makes the next construction compute again,
 * and TempWorkspace sets LANG and clears LC_ALL and LC_MESSAGES so LANG decides. The last test
 * checks that threads racing on the first construction all see one result.
 */
#include "ThinLocale.h"

#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{

TEST(ThinLocaleTest, CodeOfEveryLocaleText)
{
    struct Row {
        const char* text;
        int code;
    } rows[] = {
        {"en_US", 3},  {"En_US", 11}, {"de_DE", 2},  {"es_ES", 4},  {"fr_FR", 5},  {"Ja_JP", 6},
        {"zh_TW", 7},  {"zh_CN", 8},  {"Da_DK", 9},  {"De_DE", 10}, {"Es_ES", 12}, {"Fi_FI", 13},
        {"Fr_FR", 14}, {"It_IT", 15}, {"No_NO", 16}, {"Sv_SE", 17}, {"da_DK", 18}, {"fi_FI", 19},
        {"it_IT", 20}, {"no_NO", 21}, {"sv_SE", 22}, {"ja_JP", 1},  {"en_GB", 1},  {"EN_US", 1},
        {"en_USx", 3}, {"en_U", 1},   {"", 1},       {nullptr, 1},
    };
    // Matching is case-sensitive: "EN_US", unlisted texts, "en_U", the empty text and null all
    // give 1, while "en_USx" still gives 3 because the text after "en_US" is ignored.
    for (const Row& row : rows)
        EXPECT_EQ(ThinLocale::localeCode(row.text), row.code) << (row.text ? row.text : "null");
}

TEST(ThinLocaleTest, ComputedOnceFromTheSystemLocale)
{
    struct Row {
        const char* lang;
        const char* text;
        int code;
    } rows[] = {
        {"en_US.UTF-8", "en_US", 3}, {"de_DE.UTF-8", "de_DE", 2}, {"en_GB.UTF-8", "en_GB", 1},
        {"ja_JP.UTF-8", "ja_JP", 1}, {"C", "en_US", 3},           {"fr_FR", "fr_FR", 5},
        {"it_IT", "it_IT", 20},      {"fi_FI", "fi_FI", 19},      {"no_NO", "no_NO", 21},
    };
    for (const Row& row : rows) {
        TempWorkspace env;
        env.setEnv("LC_ALL", nullptr);
        env.setEnv("LC_MESSAGES", nullptr);
        env.setEnv("LANG", row.lang);
        // locale_id 0 forces the next ThinLocale to read the environment again; the encoding
        // suffix is dropped from the stored text, and "C" maps to "en_US".
        ThinLocale::locale_id = 0;
        ThinLocale first;
        EXPECT_EQ(ThinLocale::getLocale(), row.code) << row.lang;
        EXPECT_EQ(ThinLocale::localeText, row.text);
        // Once computed, the code stays fixed, so the second construction ignores the new LANG.
        env.setEnv("LANG", "de_DE.UTF-8"); // later changes are not seen
        ThinLocale second;
        EXPECT_EQ(ThinLocale::getLocale(), row.code);
    }
    // Reset so that later tests compute the locale afresh.
    ThinLocale::locale_id = 0;
}

// Threads that make the first ThinLocale of the process together get one computation: the
// same code and text in every thread, and no torn text.
TEST(ThinLocaleTest, FirstComputationIsSharedByRacingThreads)
{
    TempWorkspace env;
    env.setEnv("LC_ALL", nullptr);
    env.setEnv("LC_MESSAGES", nullptr);
    env.setEnv("LANG", "de_DE.UTF-8");
    for (int round = 0; round < 200; ++round) {
        ThinLocale::locale_id = 0;
        // localeText is emptied too, so the text checked after each round comes from that round.
        ThinLocale::localeText = Str();
        std::vector<int> codes(8, 0);
        std::vector<std::thread> threads;
        for (int& code : codes)
            threads.emplace_back([&code] {
                ThinLocale locale;
                code = ThinLocale::getLocale();
            });
        for (std::thread& thread : threads)
            thread.join();
        for (int code : codes)
            EXPECT_EQ(code, 2);
        EXPECT_EQ(ThinLocale::localeText, "de_DE");
    }
    ThinLocale::locale_id = 0;
}

} // namespace
