/*
 * Tests SimpleListBase, a list of untyped item pointers, and SimpleListIterator, using ints and
 * counters from the IntItems fixture. By default the list stores the caller's pointers; insert
 * functions take an optional copy callback, and clean, removeItems and copy take a delete
 * callback. The list keeps a head, a tail, a count and one internal cursor, and the tests check
 * these after inserts, removals and copies. OwningList pairs the copy and delete callbacks so ASan
 * catches an item freed twice or never.
 */
#include "SimpleListBase.h"
#include "SimpleListIterator.h"

#include "IntItems.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// The values of a list in order, read without touching the list's own cursor.
std::vector<int> Values(const SimpleListBase& list)
{
    std::vector<int> out;
    // next returns null after the last item, which ends the loop.
    SimpleListIterator it(list);
    while (void* item = it.next())
        out.push_back(*static_cast<int*>(item));
    return out;
}

// A list that owns heap copies of its ints, so ASan sees any item freed twice or never.
class OwningList : public SimpleListBase
{
public:
    // The destructor deletes the items that remain, so each copy is freed once when a test ends.
    ~OwningList() override { clean(IntItems::Delete); }
    // insertz stores a heap copy made by IntItems::Copy, so the local v need not outlive the call.
    int add(int v) { return insertz(&v, IntItems::Copy); }
};

using SimpleListBaseTest = IntItemsTest;

TEST_F(SimpleListBaseTest, InsertPositions)
{
    struct Case {
        const char* what;
        int ref;
        int before;
        int result;
        std::vector<int> expected;
    };
    // The list holds 1 2 3; 5 is inserted relative to ref.
    const Case cases[] = {
        {"before the head", 1, 1, 0, {5, 1, 2, 3}},   {"after the head", 1, 0, 0, {1, 5, 2, 3}},
        {"before the middle", 2, 1, 0, {1, 5, 2, 3}}, {"before the tail", 3, 1, 0, {1, 2, 5, 3}},
        {"after the tail", 3, 0, 0, {1, 2, 3, 5}},    {"absent ref", 4, 0, -1, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SimpleListBase list;
        for (int i = 1; i <= 3; ++i)
            ASSERT_EQ(list.insertz(&v[i]), 0);
        // insertAt puts the new item before ref when before is 1 and after it when 0; ref is
        // located with the compare callback, and a missing ref returns -1 and leaves the list as
        // it was.
        EXPECT_EQ(list.insertAt(&v[5], &v[c.ref], c.before, nullptr, IntItems::Compare), c.result)
            << c.what;
        EXPECT_EQ(Values(list), c.expected) << c.what;
        EXPECT_EQ(list.count(), int(c.expected.size())) << c.what;
        // head and tail are checked too, since inserting at either end must move them.
        EXPECT_EQ(*static_cast<int*>(list.head()), c.expected.front()) << c.what;
        EXPECT_EQ(*static_cast<int*>(list.tail()), c.expected.back()) << c.what;
    }
}

TEST_F(SimpleListBaseTest, InsertAtHeadAndTailKeepEnds)
{
    SimpleListBase list;
    EXPECT_EQ(list.head(), nullptr);
    EXPECT_EQ(list.tail(), nullptr);
    // inserta adds at the front and insertz at the back; both ends follow.
    ASSERT_EQ(list.inserta(&v[2]), 0);
    ASSERT_EQ(list.inserta(&v[1]), 0);
    ASSERT_EQ(list.insertz(&v[3]), 0);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.head(), &v[1]);
    EXPECT_EQ(list.tail(), &v[3]);
}

TEST_F(SimpleListBaseTest, InsertSortedKeepsEqualItemsInInsertionOrder)
{
    int firstTwo = 2, one = 1, secondTwo = 2;
    SimpleListBase list;
    // insertSorted places an item after the equal items already there, so the second 2 follows the
    // first.
    for (int* item : {&firstTwo, &one, &secondTwo})
        ASSERT_EQ(list.insertSorted(item, IntItems::SortCompare, nullptr), 0);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 2}));
    list.reset();
    // The pointers tell the two 2s apart, which the values cannot.
    EXPECT_EQ(list.getNext(), &one);
    EXPECT_EQ(list.getNext(), &firstTwo);
    EXPECT_EQ(list.getNext(), &secondTwo);
    EXPECT_EQ(list.tail(), &secondTwo);
}

TEST_F(SimpleListBaseTest, NullOrFailedItemsAreRefused)
{
    SimpleListBase list;
    // Null items and a failing copy callback are refused with -1 and add nothing.
    EXPECT_EQ(list.inserta(nullptr), -1);
    EXPECT_EQ(list.insertz(nullptr), -1);
    IntItems::failCopy = true;
    EXPECT_EQ(list.insertz(&v[1], IntItems::Copy), -1);
    EXPECT_EQ(list.inserta(&v[1], IntItems::Copy), -1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.head(), nullptr);
}

TEST_F(SimpleListBaseTest, RemovalsFixEndsAndCursor)
{
    SimpleListBase list;
    for (int i = 1; i <= 4; ++i)
        list.insertz(&v[i]);

    // removeTail must move the tail back to 3 so that the next insertz links after it.
    EXPECT_EQ(list.removeTail(), &v[4]);
    EXPECT_EQ(list.tail(), &v[3]);
    // A stale tail would lose this item.
    list.insertz(&v[5]);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 5}));

    list.reset();
    list.getNext();
    list.getNext();
    // Removing the head while the cursor is past it leaves current at the new head, item 2.
    EXPECT_EQ(list.removeHead(), &v[1]);
    EXPECT_EQ(list.current(), &v[2]) << "cursor back at the new head";

    EXPECT_EQ(list.remove(&v[5]), &v[5]);
    EXPECT_EQ(list.tail(), &v[3]);
    // v[4] was already removed, so it is not found and null is returned.
    EXPECT_EQ(list.removeItemAddr(&v[4]), nullptr);
    int three = 3;
    EXPECT_EQ(list.remove(&three), nullptr) << "without a compare callback, by pointer";
    EXPECT_EQ(list.remove(&three, IntItems::Compare), &v[3]);
    EXPECT_EQ(Values(list), (std::vector<int>{2}));
    // Draining the list must clear head, tail and count; further removals return null.
    EXPECT_EQ(list.removeTail(), &v[2]);
    EXPECT_EQ(list.removeTail(), nullptr);
    EXPECT_EQ(list.removeHead(), nullptr);
    EXPECT_EQ(list.head(), nullptr);
    EXPECT_EQ(list.tail(), nullptr);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(SimpleListBaseTest, RemoveItemsDeletesMatchesOnly)
{
    OwningList list;
    for (int i = 1; i <= 5; ++i)
        list.add(i);
    // removeItems returns 1 when nothing matched and 0 once matches were deleted; only matches
    // reach the delete callback.
    EXPECT_EQ(list.removeItems([](const void*) { return 0; }, IntItems::Delete), 1);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(IntItems::deletes, 0);

    EXPECT_EQ(list.removeItems(IntItems::IsEven, IntItems::Delete), 0);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(IntItems::deletes, 2);
    // Adding after the removal shows the tail was kept right.
    list.add(7);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3, 5, 7}));
}

TEST_F(SimpleListBaseTest, FindLeavesCursorAfterTheFoundItem)
{
    SimpleListBase list;
    for (int i = 1; i <= 3; ++i)
        list.insertz(&v[i]);
    int two = 2;
    // find with a compare callback matches by value and leaves the cursor so that getNext returns
    // the item after the match.
    EXPECT_EQ(list.find(&two, IntItems::Compare), &v[2]);
    EXPECT_EQ(list.getNext(), &v[3]);
    EXPECT_EQ(list.getNext(), nullptr);
    // Without a callback find compares pointers, so the local 2 is not found.
    EXPECT_EQ(list.find(&two), nullptr);
}

TEST_F(SimpleListBaseTest, IteratorIsIndependentOfTheListCursor)
{
    SimpleListBase list;
    for (int i = 1; i <= 3; ++i)
        list.insertz(&v[i]);
    list.reset();
    // The iterator starts at the head whatever the list cursor, and each cursor advances on its
    // own.
    SimpleListIterator it(list);
    EXPECT_EQ(it.current(), &v[1]);
    EXPECT_EQ(it.next(), &v[1]);
    EXPECT_EQ(list.getNext(), &v[1]);
    EXPECT_EQ(it.next(), &v[2]);
    // Once getNext has returned item 1, the list's current already names item 2, the item getNext
    // will return next.
    EXPECT_EQ(list.current(), &v[2]);
    EXPECT_EQ(it.tail(), &v[3]);
    EXPECT_EQ(it.next(), &v[3]);
    EXPECT_EQ(it.next(), nullptr);
    // reset returns the iterator to the head.
    it.reset();
    EXPECT_EQ(it.current(), &v[1]);
}

TEST_F(SimpleListBaseTest, CopyWithCallbacksOwnsNewItems)
{
    OwningList source;
    for (int i = 1; i <= 3; ++i)
        source.add(i);
    OwningList target;
    target.add(9);
    IntItems::reset();
    // copy frees the target's old item with the delete callback and copies each source item with
    // the copy callback.
    EXPECT_EQ(target.copy(source, IntItems::Copy, IntItems::Delete), 0);
    EXPECT_EQ(IntItems::deletes, 1) << "the target's own item is freed";
    EXPECT_EQ(IntItems::copies, 3);
    EXPECT_EQ(Values(target), (std::vector<int>{1, 2, 3}));
    EXPECT_NE(target.head(), source.head());
    // compare with a callback sees equal values, while != compares pointers and reports the lists
    // as different.
    EXPECT_EQ(target.compare(source, IntItems::Compare), 0);
    EXPECT_EQ(target != source, 1) << "different items by pointer";

    IntItems::failCopy = true;
    // A failing copy callback makes copy return -1.
    EXPECT_EQ(target.copy(source, IntItems::Copy, IntItems::Delete), -1);
}

TEST_F(SimpleListBaseTest, SelfCopyKeepsTheItems)
{
    OwningList list;
    for (int i = 1; i <= 3; ++i)
        list.add(i);
    // Copying a list onto itself must keep its items rather than free them.
    EXPECT_EQ(list.copy(list, IntItems::Copy, IntItems::Delete), 0);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));

    SimpleListBase shared;
    shared.insertz(&v[1]);
    SimpleListBase& alias = shared;
    // Self-assignment of a non-owning list keeps its one item.
    shared = alias;
    EXPECT_EQ(Values(shared), (std::vector<int>{1}));
}

TEST_F(SimpleListBaseTest, AssignmentAndCopyShareItemsButNotNodes)
{
    auto original = std::make_unique<SimpleListBase>();
    for (int i = 1; i <= 3; ++i)
        original->insertz(&v[i]);
    SimpleListBase assigned;
    assigned.insertz(&v[5]);
    // Assignment and copy construction build new nodes that point to the same items, so head and
    // tail are the original's int addresses and != gives 0.
    assigned = *original;
    SimpleListBase copied(*original);
    EXPECT_EQ(assigned.head(), &v[1]);
    EXPECT_EQ(copied.tail(), &v[3]);
    EXPECT_EQ(assigned != *original, 0);
    original.reset();
    // The copies still walk their own nodes after the original is gone.
    EXPECT_EQ(Values(assigned), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Values(copied), (std::vector<int>{1, 2, 3}));
}

TEST_F(SimpleListBaseTest, Compare)
{
    SimpleListBase empty1, empty2, one, two;
    EXPECT_EQ(empty1.compare(empty2, nullptr), 0);
    one.insertz(&v[1]);
    two.insertz(&v[1]);
    two.insertz(&v[2]);
    // compare returns 1 for lists of different lengths, an empty one included, and 0 for two empty
    // lists even without a callback.
    EXPECT_EQ(one.compare(two, IntItems::Compare), 1);
    EXPECT_EQ(one.compare(empty1, IntItems::Compare), 1);
    int otherOne = 1;
    SimpleListBase same;
    same.insertz(&otherOne);
    EXPECT_EQ(one.compare(same, IntItems::Compare), 0);
    // With a callback equal values match; without one the different addresses count as unequal.
    EXPECT_EQ(one.compare(same, nullptr), 1);
}

TEST_F(SimpleListBaseTest, CleanDeletesEveryItem)
{
    SimpleListBase list;
    for (int i = 1; i <= 3; ++i)
        list.insertz(&v[i], IntItems::Copy);
    // clean passes each item to the delete callback and clears head, count and cursor, and the
    // list stays usable afterwards.
    list.clean(IntItems::Delete);
    EXPECT_EQ(IntItems::deletes, 3);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.head(), nullptr);
    EXPECT_EQ(list.current(), nullptr);
    EXPECT_EQ(list.insertz(&v[1]), 0);
    EXPECT_EQ(list.tail(), &v[1]);
}

} // namespace
