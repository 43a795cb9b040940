#include "XnResult.h"

#include "MessageText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Every result with a text names its string of the resource library; the rest, and numbers
// that are no result (even one that wraps to a result in 32 bits), have none.
TEST(XnResultTest, ResultsAndTheirTexts)
{
    const struct {
        unsigned long number;
        int resource;
    } rows[] = {
        {70, 209},
        {4, 211},
        {140, 210},
        {314, 212},
        {448, 213},
        {449, 214},
        {450, 215},
        {451, 216},
        {452, 217},
        {629, 218},
        {465, 242},
        {0, 0},
        {1, 0},
        {3, 0},
        {33, 0},
        {69, 0},
        {316, 0},
        {348, 0},
        {617, 0},
        {5, 0},
        {208, 0},
        {209, 0},
        {static_cast<unsigned long>(-1), 0},
        {(1UL << 32) + 70, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(clientTextResource(row.number), row.resource) << row.number;
        Str text("old");
        getClientMessageText(row.number, text);
        EXPECT_EQ(text.isEmpty(), row.resource == 0) << row.number;
    }
    static_assert(clientTextResource(XN_OUT_OF_MEMORY) == 209);
}

} // namespace
