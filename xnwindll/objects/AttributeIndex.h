// Where each name of an object's attribute store stands, so that finding a name costs the same
// however many attributes the object holds. An open-addressed table of 1-based store
// positions with their names' hashes; the names stay in the store and are compared there.
// The table keeps the position of the first attribute of each name, as a scan from the front
// would find it. It is kept only for stores large enough to need it (the owner decides).
#pragma once

#include <cstdint>
#include <vector>

#include "Str.h"

class SimpleStorageBase;

class AttributeIndex
{
public:
    bool active() const { return !slots.empty(); }
    void clear();

    // Indexes every element of store (of AttributeString); false, leaving the index
    // inactive, when the store holds a name twice or an element cannot be read.
    bool build(const SimpleStorageBase& store);
    // The position of name in store, 0 when it holds none. Only while active.
    int find(const SimpleStorageBase& store, const Str& name, std::uint32_t hash) const;
    // The attribute of that name (not yet indexed) now stands at position.
    void add(int position, std::uint32_t hash);
    // The attribute at position (of a name with that hash) is gone and the ones behind it
    // moved down by one. An index that did not hold it is given up (inactive).
    void remove(int position, std::uint32_t hash);

    static std::uint32_t hashOf(const Str& name);

private:
    struct Slot {
        std::uint32_t hash;
        int position; // 0: empty
    };
    void place(Slot slot);
    void grow();

    std::vector<Slot> slots;
    int used = 0;
};
