#include "HashIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

// Numbers added to an index with the hashes given, as a caller keeps them.
struct Indexed {
    std::vector<uint32_t> hashes;
    HashIndex index;

    void add(uint32_t hash)
    {
        hashes.push_back(hash);
        index.add(static_cast<uint32_t>(hashes.size() - 1),
                  [&](uint32_t n) { return hashes[n]; });
    }
    uint32_t find(uint32_t number) const
    {
        return index.find(hashes[number], [&](uint32_t n) { return n == number; });
    }
};

TEST(HashIndexTest, AnEmptyIndexFindsNothing)
{
    const HashIndex index;
    int asked = 0;
    EXPECT_EQ(index.find(7, [&](uint32_t) { return ++asked, true; }), HashIndex::None);
    EXPECT_EQ(asked, 0);
}

// However many numbers share a hash, and through every doubling of the table, each is found by
// its own hash, and a search for none of them ends.
TEST(HashIndexTest, NumbersOfOneHashAreEachFound)
{
    for (const uint32_t kinds : {1u, 7u}) {
        SCOPED_TRACE(kinds);
        Indexed indexed;
        for (uint32_t n = 0; n < 1000; ++n) {
            indexed.add(n % kinds);
            ASSERT_EQ(indexed.find(n), n);
            ASSERT_EQ(indexed.find(0), 0u);
        }
        for (uint32_t n = 0; n < 1000; ++n)
            EXPECT_EQ(indexed.find(n), n);
        for (uint32_t hash = 0; hash < kinds + 2; ++hash)
            EXPECT_EQ(indexed.index.find(hash, [](uint32_t) { return false; }), HashIndex::None);
    }
}

// A table at most half full, whose slots the whole hash picks: a search for a number that is not
// there asks about fewer than two numbers on average, also where hashes differ only in their high
// bits or last bits. (So many numbers would fill three quarters of the slots of a table allowed
// to be fuller.)
TEST(HashIndexTest, ASearchAsksAboutAFewNumbers)
{
    const uint32_t count = 49000;
    for (const uint32_t stride : {1u, 1u << 16, 2654435761u}) {
        SCOPED_TRACE(stride);
        Indexed indexed;
        for (uint32_t n = 0; n < count; ++n)
            indexed.add(n * stride);
        long asked = 0;
        for (uint32_t n = count; n < 2 * count; ++n) {
            EXPECT_EQ(indexed.index.find(n * stride, [&](uint32_t) { return ++asked, false; }),
                      HashIndex::None);
        }
        EXPECT_LT(asked, 2L * count);
        for (uint32_t n = 0; n < count; n += 101)
            EXPECT_EQ(indexed.find(n), n);
    }
}

} // namespace
