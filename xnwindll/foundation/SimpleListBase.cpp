/*
 * A singly linked list of untyped item pointers, keeping head, tail, a count and one cursor that
 * is shared by every reader. Items are stored through an optional copy callback and are released
 * only when a delete callback is passed in; the nodes themselves are allocated and freed here. The
 * cursor is moved by reset and getNext, and find and copy reuse it, so a find in the middle of a
 * walk restarts it. Insertions return 0 on success and -1 on failure.
 */
#include "SimpleListBase.h"

#include <cstdlib>

namespace
{

// A node holding copy(item), or item itself without a copy callback; null when the node cannot
// be allocated or the item to store is null. The node is allocated first so that a failure never
// leaves a copied item without an owner.
ListNode* NewNode(const void* item, ItemCopyFn copy)
{
    auto* node = static_cast<ListNode*>(std::malloc(sizeof(ListNode)));
    if (!node)
        return nullptr;
    node->item = ItemToStore(item, copy);
    node->next = nullptr;
    if (!node->item) {
        std::free(node);
        return nullptr;
    }
    return node;
}

} // namespace

SimpleListBase::SimpleListBase() : first(nullptr), last(nullptr), cursor(nullptr), numItems(0) {}

SimpleListBase::SimpleListBase(const SimpleListBase& other) : SimpleListBase()
{
    // With no copy callback, the new nodes point at the same items as other's nodes.
    copy(other, nullptr, nullptr);
}

SimpleListBase::~SimpleListBase()
{
    // Without a delete callback only the nodes are freed; the items are left to whoever owns them.
    clean(nullptr);
}

int SimpleListBase::inserta(const void* item, ItemCopyFn copy)
{
    ListNode* node = NewNode(item, copy);
    if (!node)
        return -1;
    node->next = first;
    first = node;
    // On an empty list the new node is the tail as well as the head.
    if (!last)
        last = node;
    ++numItems;
    return 0;
}

int SimpleListBase::insertz(const void* item, ItemCopyFn copy)
{
    ListNode* node = NewNode(item, copy);
    if (!node)
        return -1;
    // No tail means the list is empty, so the node becomes the head too.
    if (last)
        last->next = node;
    else
        first = node;
    last = node;
    ++numItems;
    return 0;
}

int SimpleListBase::insertAfter(ListNode* node, const void* item, ItemCopyFn copy)
{
    // A null node or an empty list falls back to inserting at the head.
    if (!node || !first)
        return inserta(item, copy);
    ListNode* added = NewNode(item, copy);
    if (!added)
        return -1;
    added->next = node->next;
    node->next = added;
    // Keeps last on the real tail, so that insertz can append without a walk.
    if (node == last)
        last = added;
    ++numItems;
    return 0;
}

int SimpleListBase::insertAt(const void* item, const void* ref, int before, ItemCopyFn copy,
                             ItemCompareFn compare)
{
    ListNode* previous = nullptr;
    ListNode* node = first;
    // The predecessor is tracked because a singly linked list can only insert before a node by
    // inserting after the node that precedes it.
    while (node && !ItemsEqual(node->item, ref, compare)) {
        previous = node;
        node = node->next;
    }
    // When ref is not found, nothing is inserted and -1 is returned.
    if (!node)
        return -1;
    if (!before)
        return node == last ? insertz(item, copy) : insertAfter(node, item, copy);
    return node == first ? inserta(item, copy) : insertAfter(previous, item, copy);
}

int SimpleListBase::insertSorted(const void* item, ItemSortCompareFn sortCompare,
                                 const void* context, ItemCopyFn copy)
{
    ListNode* previous = nullptr;
    for (ListNode* node = first; node; previous = node, node = node->next) {
        // The item goes in front of the first node it sorts strictly below, so equal items keep
        // their arrival order: 5 inserted into 3,5,7 lands after the existing 5.
        if (sortCompare(context, item, node->item) < 0)
            return previous ? insertAfter(previous, item, copy) : inserta(item, copy);
    }
    return insertz(item, copy);
}

void SimpleListBase::reset() const
{
    cursor = first;
}

void* SimpleListBase::getNext() const
{
    // Returns the item under the cursor and then advances; null once the walk has passed the tail.
    if (!cursor)
        return nullptr;
    void* item = cursor->item;
    cursor = cursor->next;
    return item;
}

void* SimpleListBase::head() const
{
    return first ? first->item : nullptr;
}

void* SimpleListBase::tail() const
{
    return last ? last->item : nullptr;
}

void* SimpleListBase::current() const
{
    return cursor ? cursor->item : nullptr;
}

int SimpleListBase::copy(const SimpleListBase& other, ItemCopyFn copy, ItemDeleteFn del)
{
    // Copying a list onto itself would clean the very items it is about to read.
    if (&other == this)
        return 0;
    // If insertz fails partway, this list keeps the items copied so far and -1 is returned.
    clean(del);
    // Uses other's cursor, which is left past its tail.
    other.reset();
    while (void* item = other.getNext()) {
        if (insertz(item, copy))
            return -1;
    }
    return 0;
}

int SimpleListBase::compare(const SimpleListBase& other, ItemCompareFn compare) const
{
    // Different counts are unequal (1); 0 means every item matched in order.
    if (numItems != other.numItems)
        return 1;
    for (ListNode *a = first, *b = other.first; a && b; a = a->next, b = b->next) {
        if (!ItemsEqual(a->item, b->item, compare))
            return 1;
    }
    return 0;
}

SimpleListBase& SimpleListBase::operator=(const SimpleListBase& other)
{
    copy(other, nullptr, nullptr);
    return *this;
}

int SimpleListBase::operator!=(const SimpleListBase& other) const
{
    return compare(other, nullptr);
}

void SimpleListBase::clean(ItemDeleteFn del)
{
    ListNode* node = first;
    while (node) {
        ListNode* next = node->next;
        if (del)
            del(node->item);
        std::free(node);
        node = next;
    }
    first = last = cursor = nullptr;
    numItems = 0;
}

void* SimpleListBase::find(const void* item, ItemCompareFn compare) const
{
    // Leaves the shared cursor just after the match, or at the end when there is none.
    reset();
    while (void* candidate = getNext()) {
        if (ItemsEqual(candidate, item, compare))
            return candidate;
    }
    return nullptr;
}

void* SimpleListBase::remove(const void* item, ItemCompareFn compare)
{
    ListNode* previous = nullptr;
    for (ListNode* node = first; node; previous = node, node = node->next) {
        // Only the first match is unlinked; its item is handed back to the caller, not deleted.
        if (ItemsEqual(node->item, item, compare))
            return deleteNode(node, previous);
    }
    return nullptr;
}

void* SimpleListBase::removeItemAddr(const void* item)
{
    return remove(item, nullptr);
}

int SimpleListBase::removeItems(ItemPredicateFn predicate, ItemDeleteFn del)
{
    int removed = 0;
    ListNode* previous = nullptr;
    ListNode* node = first;
    while (node) {
        // Saved before deleteNode frees the node.
        ListNode* next = node->next;
        if (predicate(node->item)) {
            void* item = deleteNode(node, previous);
            if (del)
                del(item);
            ++removed;
        } else {
            previous = node;
        }
        node = next;
    }
    // 0 when at least one item was removed, 1 when none was.
    return removed ? 0 : 1;
}

void* SimpleListBase::removeHead()
{
    return first ? deleteNode(first, nullptr) : nullptr;
}

void* SimpleListBase::removeTail()
{
    if (!last)
        return nullptr;
    ListNode* previous = nullptr;
    // Finding the tail's predecessor walks the whole list.
    for (ListNode* node = first; node != last; node = node->next)
        previous = node;
    return deleteNode(last, previous);
}

void* SimpleListBase::deleteNode(ListNode* node, ListNode* previous)
{
    if (previous)
        previous->next = node->next;
    else
        first = node->next;
    // When the tail is removed, its predecessor becomes the tail; that is null once the list is
    // empty.
    if (node == last)
        last = previous;
    void* item = node->item;
    std::free(node);
    // Moving the cursor to first means it can never point at the freed node.
    cursor = first;
    --numItems;
    return item;
}
