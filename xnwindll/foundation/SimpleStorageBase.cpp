#include "SimpleStorageBase.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
// From this capacity on an array grows in proportion to its size.
constexpr int LargeArray = 1024;
} // namespace

SimpleStorageBase::SimpleStorageBase(int initialSize, int growBy)
    : elements(nullptr), capacity(0), numElems(0), initialSize(initialSize),
      // Growing by nothing would leave a full storage full forever.
      growBy(growBy < 1 ? 1 : growBy)
{
}

SimpleStorageBase::SimpleStorageBase(const SimpleStorageBase& other) : SimpleStorageBase()
{
    assign(other, nullptr, nullptr);
}

SimpleStorageBase::~SimpleStorageBase()
{
    clean(nullptr);
}

int SimpleStorageBase::allocate(int n)
{
    // A count below 1 would shrink the array under the elements it holds.
    if (n < 1 || capacity > INT_MAX - n)
        return -1;
    auto* grown = static_cast<void**>(std::malloc(sizeof(void*) * (size_t(capacity) + n)));
    if (!grown)
        return -1;
    if (elements) {
        std::memcpy(grown, elements, sizeof(void*) * size_t(numElems));
        std::free(elements);
    }
    elements = grown;
    capacity += n;
    return 0;
}

int SimpleStorageBase::makeRoom()
{
    if (numElems >= MaxElems)
        return -1;
    if (numElems < capacity)
        return 0;
    // Small arrays grow by the given step. A large one grows by as many steps as half its
    // size, so that filling it copies each element a bounded number of times rather than once
    // for every step.
    long long step = growBy;
    if (capacity >= LargeArray)
        step = ((capacity / 2 + growBy - 1) / growBy) * static_cast<long long>(growBy);
    if (step > MaxElems - capacity)
        step = MaxElems - capacity;
    return allocate(static_cast<int>(step));
}

int SimpleStorageBase::add(const void* item, int* index, ItemCopyFn copy)
{
    if (!item || makeRoom())
        return -1;
    void* stored = ItemToStore(item, copy);
    if (!stored)
        return -1;
    elements[numElems++] = stored;
    if (index)
        *index = numElems;
    return 0;
}

int SimpleStorageBase::insert(const void* item, int n, ItemCopyFn copy)
{
    if (n < 1 || n > numElems || makeRoom())
        return -1;
    void* stored = ItemToStore(item, copy);
    if (!stored)
        return -1;
    std::memmove(elements + n, elements + n - 1, sizeof(void*) * size_t(numElems - n + 1));
    elements[n - 1] = stored;
    ++numElems;
    return 0;
}

int SimpleStorageBase::deleteElem(int n, ItemDeleteFn del)
{
    if (n < 1 || n > numElems)
        return -1;
    if (del)
        del(elements[n - 1]);
    std::memmove(elements + n - 1, elements + n, sizeof(void*) * size_t(numElems - n));
    --numElems;
    return 0;
}

int SimpleStorageBase::deleteElem(const void* item, ItemCompareFn compare, ItemDeleteFn del)
{
    int n = findNth(item, compare);
    return n > 0 ? deleteElem(n, del) : 0;
}

void SimpleStorageBase::swapElements(SimpleStorageBase& other)
{
    std::swap(elements, other.elements);
    std::swap(capacity, other.capacity);
    std::swap(numElems, other.numElems);
}

int SimpleStorageBase::getNthElem(int n, void*& out) const
{
    if (n < 1 || n > numElems)
        return -1;
    out = elements[n - 1];
    return 0;
}

int SimpleStorageBase::replaceNthElem(int n, const void* item, ItemDeleteFn del, ItemCopyFn copy)
{
    if (n < 1 || n > numElems)
        return -1;
    // The copy is made before the old element goes: the new item may be the old one itself, and
    // a failed copy must leave the element in place.
    void* stored = ItemToStore(item, copy);
    if (!stored)
        return -1;
    if (del && elements[n - 1] != stored)
        del(elements[n - 1]);
    elements[n - 1] = stored;
    return 0;
}

int SimpleStorageBase::findNth(const void* item, ItemCompareFn compare) const
{
    for (int i = 0; i < numElems; ++i) {
        if (ItemsEqual(elements[i], item, compare))
            return i + 1;
    }
    return -1;
}

int SimpleStorageBase::copy(const SimpleStorageBase& other, ItemCopyFn copy, ItemDeleteFn del)
{
    // Copying a storage onto itself would clean the very elements it is about to read.
    if (&other == this)
        return 0;
    clean(del);
    for (int i = 0; i < other.numElems; ++i) {
        if (add(other.elements[i], nullptr, copy))
            return -1;
    }
    return 0;
}

int SimpleStorageBase::compare(const SimpleStorageBase& other, ItemCompareFn compare) const
{
    if (numElems != other.numElems)
        return 1;
    for (int i = 0; i < numElems; ++i) {
        if (!ItemsEqual(elements[i], other.elements[i], compare))
            return 1;
    }
    return 0;
}

SimpleStorageBase& SimpleStorageBase::operator=(const SimpleStorageBase& other)
{
    copy(other, nullptr, nullptr);
    return *this;
}

int SimpleStorageBase::assign(const SimpleStorageBase& other, ItemCopyFn copy, ItemDeleteFn del)
{
    if (&other == this)
        return 0;
    initialSize = other.initialSize;
    growBy = other.growBy;
    return this->copy(other, copy, del);
}

void SimpleStorageBase::clean(ItemDeleteFn del)
{
    if (del) {
        for (int i = 0; i < numElems; ++i)
            del(elements[i]);
    }
    std::free(elements);
    elements = nullptr;
    capacity = 0;
    numElems = 0;
}
