#pragma once

#include "SimpleListBase.h"

// A list that owns copies of its items: inserting stores a new T, cleaning and destruction delete
// them. Copying a list copies the items, so two lists never delete the same one.
template <class T> class SimpleList : public SimpleListBase
{
    using Items = ItemCallbacks<T>;

public:
    SimpleList() = default;
    SimpleList(const SimpleList& other) : SimpleListBase()
    {
        SimpleListBase::copy(other, Items::Copy, Items::Delete);
    }
    ~SimpleList() override { SimpleListBase::clean(Items::Delete); }

    SimpleList& operator=(const SimpleList& other)
    {
        SimpleListBase::copy(other, Items::Copy, Items::Delete);
        return *this;
    }

    // Appends a copy of item; -1 when it cannot be stored.
    virtual int insert(const T& item) { return insertz(&item, Items::Copy); }
    virtual void clean() { SimpleListBase::clean(Items::Delete); }

    T* head() const { return static_cast<T*>(SimpleListBase::head()); }
    T* tail() const { return static_cast<T*>(SimpleListBase::tail()); }
    T* current() const { return static_cast<T*>(SimpleListBase::current()); }
    T* getNext() const { return static_cast<T*>(SimpleListBase::getNext()); }
};
