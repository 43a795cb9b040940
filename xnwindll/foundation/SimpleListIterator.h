#pragma once

#include "SimpleListBase.h"

// An iteration position over a SimpleListBase that leaves the list's own cursor alone, for code
// that walks a list while calling operations that move or reset that cursor.
class SimpleListIterator
{
public:
    explicit SimpleListIterator(const SimpleListBase& list);
    ~SimpleListIterator();

    void* next();
    void reset();
    void* tail();
    void* current() const;

private:
    const SimpleListBase* list;
    ListNode* cursor;
};
