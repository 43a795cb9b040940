#pragma once

#include <new>

// Item handling for the untyped containers: the bases never copy, compare or free items
// themselves, so one compiled base serves every item type. A null callback means items are
// stored, compared (by pointer) and dropped as given.

// Returns a new item, or null when it cannot be made.
using ItemCopyFn = void* (*)(const void* item);
// Frees an item.
using ItemDeleteFn = int (*)(void* item);
// Returns 0 when the items are equal.
using ItemCompareFn = int (*)(const void* a, const void* b);
// Returns a negative value when a sorts before b.
using ItemSortCompareFn = int (*)(const void* context, const void* a, const void* b);
// Returns non-zero for an item to remove.
using ItemPredicateFn = int (*)(const void* item);

// Item equality as the containers see it: the callback's verdict, else pointer identity.
inline bool ItemsEqual(const void* a, const void* b, ItemCompareFn compare)
{
    return compare ? compare(a, b) == 0 : a == b;
}

// The item a container stores for item: copy(item), or item itself without a copy callback;
// null for a null item or a failed copy.
inline void* ItemToStore(const void* item, ItemCopyFn copy)
{
    if (!item)
        return nullptr;
    return copy ? copy(item) : const_cast<void*>(item);
}

// The callbacks with which the typed containers own copies of their elements of type T: copies
// live on the heap as new T objects and go through T's own destructor.
template <class T> struct ItemCallbacks {
    static void* Copy(const void* item)
    {
        try {
            return new T(*static_cast<const T*>(item));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    static int Delete(void* item)
    {
        delete static_cast<T*>(item);
        return 0;
    }
    // The element type's own equality.
    static int Equal(const void* a, const void* b)
    {
        return *static_cast<const T*>(a) == *static_cast<const T*>(b) ? 0 : 1;
    }
};
