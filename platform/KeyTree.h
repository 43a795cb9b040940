// The keys of a registry store and their values as readers look them up, built from the
// store's sections in order and kept in a small multiple of the store's own size. A key is its
// parent and its own name, so a section adds each key of its path that is new below the one
// before it, and finding a key by its path looks up one name at each level: building and
// looking up cost the length of the paths, whatever the number of keys. Names (of keys and of
// values) compare without regard to ASCII letter case, whatever the process locale; a key and
// a name keep the spelling first met.
#pragma once

#include "HashIndex.h"
#include "TextPool.h"
#include "WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KeyTree
{
public:
    static constexpr uint32_t None = HashIndex::None;

    static bool sameName(std::string_view a, std::string_view b);

    // Makes room for the names and texts of a store of `bytes`, which never take more.
    void reserve(size_t bytes) { text.reserve(bytes); }
    // Adds a section's key (its path joined, with no empty name) and every key above it. The
    // values that follow are the key's, unless an earlier section named it: the first holds them.
    void addSection(std::string_view path);
    // Adds a value of the last section's key; of a name repeated in a key the first counts.
    void addValue(std::string_view name, DWORD type, std::string_view data);
    // Lays out each key's sub-keys in the order first met, and gives back the room grown for
    // adding.
    void finish();

    // The key of a path, or None.
    uint32_t findKey(std::string_view path) const;
    // The value of a key by name; false when it has none of that name.
    bool findValue(uint32_t key, std::string_view name, DWORD& type,
                   std::string_view& data) const;
    uint32_t childCount(uint32_t key) const { return keys[key].childCount; }
    // The name of the key's sub-key at index (below childCount), after finish.
    std::string_view childName(uint32_t key, uint32_t index) const
    {
        return text.view(keys[children[keys[key].firstChild + index]].name);
    }

private:
    // Keys and values are each found by their owner (for a key its parent, None for a hive)
    // and their name.
    struct Key {
        uint32_t owner;
        TextPool::Span name;
        uint32_t hash;
        uint32_t firstChild = 0;
        uint32_t childCount = 0;
        bool named = false; // a section of its own was met
    };
    struct Value {
        uint32_t owner;
        TextPool::Span name;
        uint32_t hash;
        TextPool::Span data;
        DWORD type;
    };

    static uint32_t hashOf(uint32_t owner, std::string_view name);
    // The entry of an owner by name, or None; hash is hashOf(owner, name).
    template <class Entry>
    uint32_t find(const std::vector<Entry>& entries, const HashIndex& index, uint32_t owner,
                  std::string_view name, uint32_t hash) const;
    template <class Entry>
    uint32_t add(std::vector<Entry>& entries, HashIndex& index, const Entry& entry);

    TextPool text;
    std::vector<Key> keys;
    HashIndex keyIndex;
    std::vector<Value> values;
    HashIndex valueIndex;
    std::vector<uint32_t> children; // each key's sub-keys from its firstChild on
    uint32_t current = None;        // the key whose values are being added, None for a repeated one
    std::string lastPath;           // the last section's path
    std::vector<uint32_t> lastKeys; // the key of each of its names
};
