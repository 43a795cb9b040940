#include "CodePage.h"

#include "LastError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

TEST(CodePage, MultiByteTextBecomesUtf16)
{
    struct {
        const char* text;
        std::u16string wide;
    } rows[] = {
        {"p1", u"p1"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         u"Gr\u00FC\u00DFe"},
        {"\xE2\x82\xAC 5", u"\u20AC 5"},
        {"\xF0\x9F\x96\xA8", u"\U0001F5A8"},
        {"a\xFF"
         "b",
         u"a\uFFFDb"},                           // not UTF-8
        {"\xC3", u"\uFFFD"},                     // cut short
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"}, // overlong
    };
    for (const auto& r : rows) {
        WCHAR buf[16];
        const int n = MultiByteToWideChar(CP_ACP, 0, r.text, -1, buf, 16);
        ASSERT_EQ(n, static_cast<int>(r.wide.size()) + 1) << r.text;
        EXPECT_EQ(std::u16string(buf), r.wide) << r.text;
        EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, r.text, -1, nullptr, 0), n) << r.text;
        if (r.wide.find(u'\uFFFD') != std::u16string::npos)
            continue;
        char back[16];
        const int m = WideCharToMultiByte(CP_UTF8, 0, buf, -1, back, 16, nullptr, nullptr);
        EXPECT_EQ(m, static_cast<int>(std::strlen(r.text)) + 1) << r.text;
        EXPECT_STREQ(back, r.text);
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, buf, -1, nullptr, 0, nullptr, nullptr), m);
    }
    const WCHAR lone[] = {u'a', 0xD800, u'b', 0};
    char back[8];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, -1, back, 8, nullptr, nullptr), 6);
    EXPECT_STREQ(back, "a\xEF\xBF\xBD"
                       "b");
}

TEST(CodePage, ConversionRefusesWhatItCannotDo)
{
    WCHAR buf[3] = {u'x', u'x', u'x'};
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, buf, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, buf, 3), 3) << "without its terminator";
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, buf, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, buf, 3), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a", -2, buf, 3), 0);
    char narrow[2];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00E9", -1, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}
