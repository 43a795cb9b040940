#pragma once

#include <climits>

#include "ContainerCallbacks.h"

// Growable array of untyped item pointers, indexed from 1. Its layout is part of the library's
// interface: typed storages are compiled into each user.
class SimpleStorageBase
{
public:
    // The count is a full int: it takes the place of a 16-bit count and the padding behind it,
    // so the layout keeps its size and every offset, and a list of 100,000 jobs holds them all.
    // The cap keeps the array's byte size and the 1-based indexes within an int.
    static constexpr int MaxElems = INT_MAX - 1;

    SimpleStorageBase(int initialSize = 10, int growBy = 10);
    // The copy owns its own array and takes other's sizes; the items are shared, as with
    // assignment, which keeps the target's own sizes.
    SimpleStorageBase(const SimpleStorageBase& other);
    virtual ~SimpleStorageBase();

    int add(const void* item, int* index = nullptr, ItemCopyFn copy = nullptr);
    int insert(const void* item, int n, ItemCopyFn copy = nullptr);
    int deleteElem(int n, ItemDeleteFn del = nullptr);
    int deleteElem(const void* item, ItemCompareFn compare, ItemDeleteFn del);
    int getNthElem(int n, void*& out) const;
    int replaceNthElem(int n, const void* item, ItemDeleteFn del = nullptr,
                       ItemCopyFn copy = nullptr);
    int findNth(const void* item, ItemCompareFn compare = nullptr) const;
    int getNumElems() const { return numElems; }

    int copy(const SimpleStorageBase& other, ItemCopyFn copy, ItemDeleteFn del);
    int compare(const SimpleStorageBase& other, ItemCompareFn compare) const;
    SimpleStorageBase& operator=(const SimpleStorageBase& other);

    void clean(ItemDeleteFn del = nullptr);
    // Exchanges the elements (and the array that holds them) with other; the sizes that rule
    // growth stay each storage's own.
    void swapElements(SimpleStorageBase& other);

protected:
    // For copy constructors: takes other's sizes and a copy of its elements.
    int assign(const SimpleStorageBase& other, ItemCopyFn copy, ItemDeleteFn del);
    int allocate(int n);
    int getCapacity() const { return capacity; }

private:
    // Makes room for one more element; -1 when the storage is at its cap or cannot grow.
    int makeRoom();

    void** elements;
    int capacity;
    int numElems;
    int initialSize;
    int growBy;
};
