#pragma once

#include "ContainerCallbacks.h"

// One link of a SimpleListBase; allocated with the C runtime's allocator.
struct ListNode {
    void* item;
    ListNode* next;
};

// Singly linked list of untyped item pointers with its own iteration cursor. Its layout is part
// of the library's interface: typed lists are compiled into each user.
class SimpleListBase
{
public:
    SimpleListBase();
    // The copy owns its own nodes; the items are shared, as with assignment.
    SimpleListBase(const SimpleListBase& other);
    virtual ~SimpleListBase();

    int inserta(const void* item, ItemCopyFn copy = nullptr);
    int insertz(const void* item, ItemCopyFn copy = nullptr);
    int insertAt(const void* item, const void* ref, int before, ItemCopyFn copy = nullptr,
                 ItemCompareFn compare = nullptr);
    int insertSorted(const void* item, ItemSortCompareFn sortCompare, const void* context,
                     ItemCopyFn copy = nullptr);

    void reset() const;
    void* getNext() const;
    void* head() const;
    void* tail() const;
    void* current() const;
    int count() const { return numItems; }

    int copy(const SimpleListBase& other, ItemCopyFn copy, ItemDeleteFn del);
    int compare(const SimpleListBase& other, ItemCompareFn compare) const;
    SimpleListBase& operator=(const SimpleListBase& other);
    int operator!=(const SimpleListBase& other) const;

    void clean(ItemDeleteFn del = nullptr);
    void* find(const void* item, ItemCompareFn compare = nullptr) const;
    void* remove(const void* item, ItemCompareFn compare = nullptr);
    void* removeItemAddr(const void* item);
    int removeItems(ItemPredicateFn predicate, ItemDeleteFn del = nullptr);
    void* removeHead();
    void* removeTail();

protected:
    int insertAfter(ListNode* node, const void* item, ItemCopyFn copy);
    void* deleteNode(ListNode* node, ListNode* previous);

private:
    friend class SimpleListIterator;

    ListNode* first;
    ListNode* last;
    mutable ListNode* cursor;
    int numItems;
};
