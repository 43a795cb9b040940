#pragma once

#include <gtest/gtest.h>

#include <vector>

// Item callbacks over heap ints for tests of the untyped containers, counting what they do so a
// test can tell which items were copied and freed.
struct IntItems {
    static inline int copies = 0;
    static inline int deletes = 0;
    static inline bool failCopy = false;

    static void reset()
    {
        copies = 0;
        deletes = 0;
        failCopy = false;
    }
    static void* Copy(const void* item)
    {
        if (failCopy)
            return nullptr;
        ++copies;
        return new int(*static_cast<const int*>(item));
    }
    static int Delete(void* item)
    {
        ++deletes;
        delete static_cast<int*>(item);
        return 0;
    }
    static int Compare(const void* a, const void* b)
    {
        return *static_cast<const int*>(a) == *static_cast<const int*>(b) ? 0 : 1;
    }
    static int SortCompare(const void*, const void* a, const void* b)
    {
        return *static_cast<const int*>(a) - *static_cast<const int*>(b);
    }
    static int IsEven(const void* item) { return *static_cast<const int*>(item) % 2 == 0; }
};

// Fixture of the container tests: counters at zero, and v[i] == i as items to store by address.
class IntItemsTest : public ::testing::Test
{
protected:
    void SetUp() override { IntItems::reset(); }
    int v[6] = {0, 1, 2, 3, 4, 5};
};
