#pragma once

#include "SimpleStorageBase.h"

// A growable array, indexed from 1, that owns copies of its elements: adding stores a new T,
// deleting, cleaning and destruction delete them. Copying a storage copies the elements, so two
// storages never delete the same one. For a pointer type T the storage owns only the cells that
// hold the pointers, never the objects they point to.
template <class T> class SimpleStorage : public SimpleStorageBase
{
    using Items = ItemCallbacks<T>;

public:
    SimpleStorage(int initialSize = 10, int growBy = 10) : SimpleStorageBase(initialSize, growBy) {}
    SimpleStorage(const SimpleStorage& other) : SimpleStorageBase()
    {
        assign(other, Items::Copy, Items::Delete);
    }
    ~SimpleStorage() override { SimpleStorageBase::clean(Items::Delete); }

    SimpleStorage& operator=(const SimpleStorage& other)
    {
        SimpleStorageBase::copy(other, Items::Copy, Items::Delete);
        return *this;
    }

    int add(const T& item, int* index = nullptr)
    {
        return SimpleStorageBase::add(&item, index, Items::Copy);
    }
    int insert(const T& item, int n) { return SimpleStorageBase::insert(&item, n, Items::Copy); }
    // Assigns element n to out; -1 when n is outside 1 to count.
    int getNthElem(int n, T& out) const
    {
        void* item = nullptr;
        if (SimpleStorageBase::getNthElem(n, item))
            return -1;
        out = *static_cast<const T*>(item);
        return 0;
    }
    // Element n where it stands, valid until the storage changes; null outside 1 to count.
    const T* elemAt(int n) const
    {
        void* item = nullptr;
        return SimpleStorageBase::getNthElem(n, item) ? nullptr : static_cast<const T*>(item);
    }
    T* elemAt(int n)
    {
        void* item = nullptr;
        return SimpleStorageBase::getNthElem(n, item) ? nullptr : static_cast<T*>(item);
    }
    int replaceNthElem(int n, const T& item)
    {
        return SimpleStorageBase::replaceNthElem(n, &item, Items::Delete, Items::Copy);
    }
    int deleteElem(int n) { return SimpleStorageBase::deleteElem(n, Items::Delete); }
    int deleteElem(const T& item, ItemCompareFn compare = nullptr)
    {
        return SimpleStorageBase::deleteElem(&item, compare ? compare : Items::Equal,
                                             Items::Delete);
    }
    int findNth(const T& item, ItemCompareFn compare = nullptr) const
    {
        return SimpleStorageBase::findNth(&item, compare ? compare : Items::Equal);
    }
    void clean() { SimpleStorageBase::clean(Items::Delete); }

protected:
    // Part of the layout that typed storages share with the library; the storage never uses it.
    T spare{};
};
