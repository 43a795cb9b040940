#include "CodePage.h"

#include <gtest/gtest.h>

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
