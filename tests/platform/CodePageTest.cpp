/*
 * Checks the Windows-style code-page layer: lead-byte ranges of code page 932, conversion both
 * ways between 8-bit text and UTF-16, errors for short buffers, lone surrogates and unknown code
 * pages, and cutting UTF-8 text only between characters. Each conversion runs twice, first with a
 * null buffer to learn the size including the terminator, then into a buffer of exactly that size.
 */
#include "CodePage.h"

#include "LastError.h"

#include <gtest/gtest.h>

#include <string>

// The rows test both ends of the lead ranges 0x81 to 0x9F and 0xE0 to 0xFC, and the bytes just
// outside each.
TEST(CodePage, LeadBytesOf932AreFixedRanges)
{
    struct {
        int byte;
        BOOL lead;
    } rows[] = {{0x80, FALSE}, {0x81, TRUE}, {0x9F, TRUE},  {0xA0, FALSE}, {0xDF, FALSE},
                {0xE0, TRUE},  {0xFC, TRUE}, {0xFD, FALSE}, {'A', FALSE}};
    for (const auto& r : rows)
        EXPECT_EQ(IsDBCSLeadByteEx(932, static_cast<BYTE>(r.byte)), r.lead) << r.byte;
    EXPECT_EQ(IsDBCSLeadByteEx(1252, 0x81), FALSE) << "no other code page is known";
}

TEST(CodePage, EightBitAndWideTextConvertBothWays)
{
    struct {
        const char* bytes;
        std::u16string wide;
        const char* back; // what the wide form converts back to
    } rows[] = {
        {"port", u"port", "port"},
        {"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"\xF0\x9F\x96\xA8", u"\U0001F5A8", "\xF0\x9F\x96\xA8"},
        // A byte that starts no sequence stands for itself and is not lost.
        {"a\xFFz", u"a\u00FFz", "a\xC3\xBFz"},
        {"\xE2\x82", u"\u00E2\u0082", "\xC3\xA2\xC2\x82"},
    };
    // All three code pages must give the same results for every row.
    for (UINT codePage : {CP_ACP, CP_OEMCP, CP_UTF8}) {
        for (const auto& r : rows) {
            // A length of -1 means the input ends at its nul, so n counts the terminator: "port"
            // gives 5.
            int n = MultiByteToWideChar(codePage, 0, r.bytes, -1, nullptr, 0);
            ASSERT_EQ(n, static_cast<int>(r.wide.size()) + 1) << r.bytes;
            std::u16string wide(static_cast<size_t>(n), u'\0');
            ASSERT_EQ(MultiByteToWideChar(codePage, 0, r.bytes, -1, wide.data(), n), n);
            EXPECT_EQ(wide.substr(0, wide.size() - 1), r.wide);

            // Converting back writes each wide character as UTF-8, so a stray 0xFF that became
            // U+00FF returns as the two bytes C3 BF.
            int m = WideCharToMultiByte(codePage, 0, wide.c_str(), -1, nullptr, 0, nullptr,
                                        nullptr);
            std::string back(static_cast<size_t>(m), '\0');
            ASSERT_EQ(WideCharToMultiByte(codePage, 0, wide.c_str(), -1, back.data(), m, nullptr,
                                          nullptr),
                      m);
            EXPECT_STREQ(back.c_str(), r.back);
        }
    }
}

TEST(CodePage, ShortBuffersAndLoneSurrogatesAreReported)
{
    WCHAR two[2];
    // "abc" plus its terminator needs four slots, so two fail; with a length of 2 only "ab" is
    // converted, with no terminator, and it fits.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, two, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 2, two, 2), 2) << "no terminator asked for";

    const WCHAR lone[] = {u'a', 0xD800, u'b', 0};
    char out[8] = {};
    BOOL usedDefault = FALSE;
    // The lone high surrogate 0xD800 turns into "?" and sets usedDefault; the returned 4 counts
    // "a?b" and its terminator.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, -1, out, sizeof out, nullptr, &usedDefault), 4);
    EXPECT_STREQ(out, "a?b");
    EXPECT_TRUE(usedDefault);
    // 1252 is not a known code page here, so the call fails with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", -1, two, 2), 0) << "an unknown code page";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CodePage, TextIsCutOnlyBetweenCharacters)
{
    // "a", "é" (2 bytes), "€" (3 bytes), "b"
    const std::string text = "a\xC3\xA9\xE2\x82\xAC" "b";
    const struct {
        size_t at;
        size_t cut;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {7, 7}, {20, 20}};
    for (const auto& c : cases)
        EXPECT_EQ(Utf8Boundary(text.data(), text.size(), c.at), c.cut) << c.at;
    // A byte that starts no sequence is a character of its own.
    EXPECT_EQ(Utf8Boundary("\xFF\xFF", 2, 1), 1u);

    // Where the first n characters end.
    const struct {
        size_t characters;
        size_t end;
    } counted[] = {{0, 0}, {1, 1}, {2, 3}, {3, 6}, {4, 7}, {5, 7}};
    for (const auto& c : counted)
        EXPECT_EQ(Utf8CharactersEnd(text.data(), text.size(), c.characters), c.end) << c.characters;
    EXPECT_EQ(Utf8CharactersEnd("\xFF\xFF\xFF", 3, 2), 2u);
}
