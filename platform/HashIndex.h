// Numbers (of entries in a list of the caller's) found by the entries' hashes: an open-addressed
// table kept at most half full, so that a search, which goes on from the hash's slot to the
// first free one, ends after a few steps. The table keeps no hashes: the caller says which
// number is the one sought, and gives each number's hash again when the table doubles.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class HashIndex
{
public:
    static constexpr uint32_t None = ~0u;

    // The first number met from the hash's slot on that is(number) takes, or None.
    template <class Is> uint32_t find(uint32_t hash, Is is) const
    {
        if (slots.empty())
            return None;
        for (size_t slot = home(hash);; slot = next(slot)) {
            if (slots[slot] == None || is(slots[slot]))
                return slots[slot];
        }
    }

    // Adds a number; hashOf(n) is the hash of it and of any number added before.
    template <class HashOf> void add(uint32_t number, HashOf hashOf)
    {
        if (2 * ++count > slots.size()) {
            std::vector<uint32_t> old(std::max<size_t>(16, 2 * slots.size()), None);
            old.swap(slots);
            for (const uint32_t n : old) {
                if (n != None)
                    place(n, hashOf(n));
            }
        }
        place(number, hashOf(number));
    }

private:
    // All bits of a hash mixed into the low ones, which pick the slot: names that differ only
    // in their last characters would otherwise crowd into neighbouring slots.
    static uint32_t spread(uint32_t hash)
    {
        hash ^= hash >> 16;
        hash *= 0x85ebca6bu;
        hash ^= hash >> 13;
        hash *= 0xc2b2ae35u;
        return hash ^ (hash >> 16);
    }
    size_t home(uint32_t hash) const { return spread(hash) & (slots.size() - 1); }
    size_t next(size_t slot) const { return (slot + 1) & (slots.size() - 1); }
    void place(uint32_t number, uint32_t hash)
    {
        size_t slot = home(hash);
        while (slots[slot] != None)
            slot = next(slot);
        slots[slot] = number;
    }

    std::vector<uint32_t> slots; // a power of two of them, None where free
    size_t count = 0;
};
