/*
 * Builds a read-only tree of registry keys and values from sections given in order, then answers
 * look-ups by path and value name. Keys and values live in flat vectors, each entry naming its
 * owner by number, and two HashIndex tables find an entry from owner and name regardless of ASCII
 * case. Loading is addSection and addValue calls, then finish once, which lays out every key's
 * children from the counts gathered while loading and drops the loading state.
 */
#include "KeyTree.h"

#include <algorithm>

namespace
{

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Calls each(name) for the names of a path in order, the texts between backslashes, until one
// call returns false; whether none did.
template <class Each> bool eachName(std::string_view path, Each each)
{
    for (size_t start = 0;;) {
        const size_t end = std::min(path.find('\\', start), path.size());
        if (!each(path.substr(start, end - start)))
            return false;
        if (end == path.size())
            return true;
        start = end + 1;
    }
}

} // namespace

bool KeyTree::sameName(std::string_view a, std::string_view b)
{
    // Case is folded for A to Z only; every other byte must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// FNV-1a of the name as it compares, with the owner's number mixed in by a multiplier that
// tells owners apart.
uint32_t KeyTree::hashOf(uint32_t owner, std::string_view name)
{
    uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(lower(c))) * 16777619u;
    // Mixing in the owner makes one name under two parents hash apart; a top-level key's owner is
    // None.
    return hash ^ (owner * 2654435761u);
}

template <class Entry>
uint32_t KeyTree::find(const std::vector<Entry>& entries, const HashIndex& index, uint32_t owner,
                       std::string_view name, uint32_t hash) const
{
    return index.find(hash, [&](uint32_t n) {
        const Entry& entry = entries[n];
        // The stored hash is compared first, so the case-blind name comparison runs only for
        // likely matches.
        return entry.hash == hash && entry.owner == owner &&
               sameName(text.view(entry.name), name);
    });
}

template <class Entry>
uint32_t KeyTree::add(std::vector<Entry>& entries, HashIndex& index, const Entry& entry)
{
    entries.push_back(entry);
    const uint32_t number = static_cast<uint32_t>(entries.size() - 1);
    // The index may double and place every earlier number again, so it is given a way to read each
    // entry's hash back from the vector.
    index.add(number, [&](uint32_t n) { return entries[n].hash; });
    return number;
}

void KeyTree::addSection(std::string_view path)
{
    // Sections of one key's sub-keys mostly follow each other: a name that ends where this path
    // and the last section's are still the same bytes, and ends there in both, is the same key.
    const size_t same = static_cast<size_t>(
        std::mismatch(path.begin(), path.end(), lastPath.begin(), lastPath.end()).first -
        path.begin());
    uint32_t key = None;
    size_t level = 0;
    eachName(path, [&](std::string_view name) {
        const size_t end = static_cast<size_t>(name.data() + name.size() - path.data());
        // After "Software\App", the path "Software\Apps" differs from byte 12 on, so "Software"
        // (ending at 8) reuses the last key while "Apps" (ending at 13) is looked up; in
        // "Software\App\X", "App" ends at 12 where the last path ends, so it is reused too.
        if (end < same || (end == same && (end == lastPath.size() || lastPath[end] == '\\'))) {
            key = lastKeys[level++];
            return true;
        }
        const uint32_t hash = hashOf(key, name);
        uint32_t found = find(keys, keyIndex, key, name, hash);
        if (found == None) {
            found = add(keys, keyIndex, Key{.owner = key, .name = text.keep(name), .hash = hash});
            if (key != None)
                ++keys[key].childCount;
        }
        key = found;
        // Remembered keys deeper than this level belong to the last path and are dropped before
        // this key is added.
        lastKeys.resize(level++);
        lastKeys.push_back(key);
        return true;
    });
    lastPath = path;
    // A key that already had a section takes no values from a repeated one: current becomes None
    // and addValue ignores them, as it ignores a value name the key already holds.
    current = keys[key].named ? None : key;
    keys[key].named = true;
}

void KeyTree::addValue(std::string_view name, DWORD type, std::string_view data)
{
    if (current == None)
        return;
    const uint32_t hash = hashOf(current, name);
    if (find(values, valueIndex, current, name, hash) != None)
        return;
    add(values, valueIndex,
        Value{.owner = current,
              .name = text.keep(name),
              .hash = hash,
              .data = text.keep(data),
              .type = type});
}

void KeyTree::finish()
{
    uint32_t at = 0;
    for (Key& key : keys) {
        // Each key's children get a run of childCount slots where the previous key's run ends, and
        // are filled in the order keys were added.
        key.firstChild = at;
        at += key.childCount;
    }
    children.resize(at);
    std::vector<uint32_t> filled(keys.size(), 0);
    for (uint32_t k = 0; k < keys.size(); ++k) {
        const uint32_t parent = keys[k].owner;
        if (parent != None)
            children[keys[parent].firstChild + filled[parent]++] = k;
    }
    text.shrink();
    keys.shrink_to_fit();
    values.shrink_to_fit();
    lastPath = {};
    lastKeys = {};
}

uint32_t KeyTree::findKey(std::string_view path) const
{
    uint32_t key = None;
    const bool found = eachName(path, [&](std::string_view name) {
        key = find(keys, keyIndex, key, name, hashOf(key, name));
        return key != None;
    });
    // The first name not found ends the walk, and the whole path then answers None.
    return found ? key : None;
}

bool KeyTree::findValue(uint32_t key, std::string_view name, DWORD& type,
                        std::string_view& data) const
{
    const uint32_t v = find(values, valueIndex, key, name, hashOf(key, name));
    if (v == None)
        return false;
    type = values[v].type;
    data = text.view(values[v].data);
    return true;
}
