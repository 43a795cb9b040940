/*
 * Walks a SimpleListBase node by node with a cursor of its own, leaving the list's cursor
 * untouched; next returns null once the cursor has passed the last node.
 */
#include "SimpleListIterator.h"

SimpleListIterator::SimpleListIterator(const SimpleListBase& list) : list(&list), cursor(list.first)
{
}

SimpleListIterator::~SimpleListIterator() = default;

void* SimpleListIterator::next()
{
    if (!cursor)
        return nullptr;
    void* item = cursor->item;
    cursor = cursor->next;
    return item;
}

void SimpleListIterator::reset()
{
    cursor = list->first;
}

void* SimpleListIterator::tail()
{
    cursor = list->last;
    return cursor ? cursor->item : nullptr;
}

void* SimpleListIterator::current() const
{
    return cursor ? cursor->item : nullptr;
}
