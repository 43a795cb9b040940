/*
 * Tests SimpleStorageBase, a growable array of void* elements addressed by 1-based index, whose
 * calls return 0 on success and -1 on refusal. ProbeStorage re-exposes the protected allocate and
 * getCapacity so growth can be measured, and OwningStorage adds heap copies through IntItems::Copy
 * and frees them with IntItems::Delete in its destructor, so ownership faults show under ASan. The
 * tests store addresses from v, where v[1] to v[5] hold 1 to 5, and read the IntItems counters
 * failCopy and deletes to see which callbacks ran. Growth, index bounds, shifting, lookup by
 * value, replace order, copy, compare and clean are each covered.
 */
#include "SimpleStorageBase.h"

#include "IntItems.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// Exposes the array's capacity and its growth step.
class ProbeStorage : public SimpleStorageBase
{
public:
    using SimpleStorageBase::allocate;
    using SimpleStorageBase::getCapacity;
    using SimpleStorageBase::SimpleStorageBase;
};

// A storage that owns heap copies of its ints, so ASan sees any item freed twice or never.
class OwningStorage : public SimpleStorageBase
{
public:
    ~OwningStorage() override { clean(IntItems::Delete); }
    // The storage keeps what IntItems::Copy makes from &v, so the address of the parameter v is
    // never the stored element.
    int add(int v) { return SimpleStorageBase::add(&v, nullptr, IntItems::Copy); }
};

std::vector<int> Values(const SimpleStorageBase& storage)
{
    std::vector<int> out;
    // getNthElem fills item by reference and returns 0 for each n from 1 to getNumElems.
    for (int n = 1; n <= storage.getNumElems(); ++n) {
        void* item = nullptr;
        EXPECT_EQ(storage.getNthElem(n, item), 0);
        out.push_back(*static_cast<int*>(item));
    }
    return out;
}

using SimpleStorageBaseTest = IntItemsTest;

TEST_F(SimpleStorageBaseTest, CapacityGrowsInStepsOfGrowBy)
{
    struct Case {
        int growBy;
        int adds;
        int capacity;
    };
    // Each row gives the growth step, the number of adds and the expected capacity: with step 10,
    // one add allocates 10 slots and the 11th grows to 20; with step 3, seven adds need 3, 6 and
    // then 9 slots; steps of 0 or -5 still grow one slot per add. At 1030 slots the next growth is
    // half the array rounded up to whole steps: 515 becomes 52 steps of 10, so 1030 + 520 = 1550;
    // with step 1, 1024 slots grow by 512 to 1536.
    const Case cases[] = {
        {10, 1, 10}, {10, 10, 10}, {10, 11, 20}, {10, 21, 30},
        {3, 7, 9},   {1, 5, 5},    {0, 3, 3},    {-5, 2, 2},
        // From 1024 slots on, by as many steps as half the array.
        {10, 1030, 1030}, {10, 1031, 1550}, {1, 1025, 1536},
    };
    for (const Case& c : cases) {
        ProbeStorage storage(10, c.growBy);
        // A new storage has no array until its first add.
        EXPECT_EQ(storage.getCapacity(), 0);
        for (int i = 0; i < c.adds; ++i)
            ASSERT_EQ(storage.add(&v[1]), 0) << "growBy " << c.growBy << " add " << i + 1;
        EXPECT_EQ(storage.getCapacity(), c.capacity) << "growBy " << c.growBy;
        EXPECT_EQ(storage.getNumElems(), c.adds);
    }
}

TEST_F(SimpleStorageBaseTest, AllocateRefusesCountsBelowOne)
{
    ProbeStorage storage(10, 10);
    for (int i = 1; i <= 5; ++i)
        storage.add(&v[i]);
    // allocate adds its count of slots to the capacity: counts below 1 return -1 and change
    // nothing, while 5 turns 10 slots into 15 and keeps the five elements in order.
    EXPECT_EQ(storage.allocate(-8), -1);
    EXPECT_EQ(storage.allocate(0), -1);
    EXPECT_EQ(storage.getCapacity(), 10);
    EXPECT_EQ(storage.allocate(5), 0);
    EXPECT_EQ(storage.getCapacity(), 15);
    EXPECT_EQ(Values(storage), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(SimpleStorageBaseTest, AddGivesOneBasedIndexAndRefusesNull)
{
    SimpleStorageBase storage;
    int index = 0;
    // add writes the new element's 1-based index through the optional pointer.
    EXPECT_EQ(storage.add(&v[3], &index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(storage.add(&v[4], &index), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(storage.add(nullptr, &index), -1);
    // failCopy makes IntItems::Copy fail, so add must return -1 and leave both the index and the
    // count as they were.
    IntItems::failCopy = true;
    EXPECT_EQ(storage.add(&v[5], &index, IntItems::Copy), -1);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(storage.getNumElems(), 2);
}

TEST_F(SimpleStorageBaseTest, IndexBounds)
{
    SimpleStorageBase storage;
    for (int i = 1; i <= 3; ++i)
        storage.add(&v[i]);
    struct Case {
        int n;
        int result;
    };
    // Valid indexes run from 1 to the count, here 3; 0, negatives and count + 1 are refused by
    // both getNthElem and replaceNthElem.
    const Case cases[] = {{-1, -1}, {0, -1}, {1, 0}, {3, 0}, {4, -1}};
    for (const Case& c : cases) {
        void* out = nullptr;
        EXPECT_EQ(storage.getNthElem(c.n, out), c.result) << c.n;
        if (c.result == 0) {
            EXPECT_EQ(out, &v[c.n]);
        }
        // The conditional keeps the replacement address inside v[1] to v[3], and a valid n puts
        // back the very pointer already stored, so the contents stay 1, 2, 3.
        EXPECT_EQ(storage.replaceNthElem(c.n, &v[c.n > 0 && c.n < 4 ? c.n : 1]), c.result) << c.n;
    }
    EXPECT_EQ(storage.insert(&v[5], 0), -1);
    // insert only takes positions 1 to the count, so a new element can never land past the end.
    EXPECT_EQ(storage.insert(&v[5], 4), -1) << "appending is add's job";
    EXPECT_EQ(storage.deleteElem(0), -1);
    EXPECT_EQ(storage.deleteElem(4), -1);
    EXPECT_EQ(Values(storage), (std::vector<int>{1, 2, 3}));
}

TEST_F(SimpleStorageBaseTest, InsertAndDeleteMoveTheLaterElements)
{
    ProbeStorage storage(10, 2);
    storage.add(&v[2]);
    storage.add(&v[4]);
    // With step 2 the two adds fill the array, so inserting at 1 grows it to 4 slots before the
    // elements 2 and 4 shift right.
    EXPECT_EQ(storage.insert(&v[1], 1), 0);
    EXPECT_EQ(storage.getCapacity(), 4) << "full storage grows before inserting";
    EXPECT_EQ(storage.insert(&v[3], 3), 0);
    EXPECT_EQ(Values(storage), (std::vector<int>{1, 2, 3, 4}));
    // Deleting index 2 shifts the later elements left; deleting the last index needs no shift.
    EXPECT_EQ(storage.deleteElem(2), 0);
    EXPECT_EQ(Values(storage), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(storage.deleteElem(3), 0);
    EXPECT_EQ(Values(storage), (std::vector<int>{1, 3}));
}

TEST_F(SimpleStorageBaseTest, DeleteAndFindByValue)
{
    OwningStorage storage;
    for (int i : {1, 2, 3, 2})
        storage.add(i);
    int two = 2, nine = 9;
    // The values are 1, 2, 3, 2, and findNth returns the first match, index 2.
    EXPECT_EQ(storage.findNth(&two, IntItems::Compare), 2);
    // Without a compare callback the pointers themselves are compared, and &two is none of the
    // stored heap copies.
    EXPECT_EQ(storage.findNth(&two), -1) << "without a compare callback, by pointer";
    EXPECT_EQ(storage.findNth(&nine, IntItems::Compare), -1);
    // Deleting a value that is absent still returns 0 and calls Delete on nothing.
    EXPECT_EQ(storage.deleteElem(&nine, IntItems::Compare, IntItems::Delete), 0);
    EXPECT_EQ(IntItems::deletes, 0);
    // Only the first 2 is removed and freed; the later 2 stays, as the values show.
    EXPECT_EQ(storage.deleteElem(&two, IntItems::Compare, IntItems::Delete), 0);
    EXPECT_EQ(IntItems::deletes, 1);
    EXPECT_EQ(Values(storage), (std::vector<int>{1, 3, 2}));
}

TEST_F(SimpleStorageBaseTest, ReplaceCopiesBeforeDeletingTheOld)
{
    OwningStorage storage;
    storage.add(1);
    storage.add(2);
    void* old = nullptr;
    storage.getNthElem(2, old);
    // Replacing an element with itself reads it before it is freed.
    EXPECT_EQ(storage.replaceNthElem(2, old, IntItems::Delete, IntItems::Copy), 0);
    EXPECT_EQ(Values(storage), (std::vector<int>{1, 2}));

    IntItems::reset();
    IntItems::failCopy = true;
    // When Copy fails the old element is neither freed nor replaced.
    EXPECT_EQ(storage.replaceNthElem(1, &v[5], IntItems::Delete, IntItems::Copy), -1);
    EXPECT_EQ(IntItems::deletes, 0);
    EXPECT_EQ(Values(storage), (std::vector<int>{1, 2}));

    IntItems::failCopy = false;
    EXPECT_EQ(storage.replaceNthElem(1, &v[5], IntItems::Delete, IntItems::Copy), 0);
    EXPECT_EQ(IntItems::deletes, 1);
    EXPECT_EQ(Values(storage), (std::vector<int>{5, 2}));
}

TEST_F(SimpleStorageBaseTest, HoldsMoreElementsThanASixteenBitCount)
{
    SimpleStorageBase storage(10, 10);
    // 40000 elements pass 32767, the largest count a signed 16-bit integer holds, so indexes and
    // counts must be wider.
    const int many = 40000;
    for (int i = 0; i < many; ++i)
        ASSERT_EQ(storage.add(&v[i % 2]), 0);
    int index = 0;
    EXPECT_EQ(storage.add(&v[2], &index), 0);
    EXPECT_EQ(index, many + 1);
    EXPECT_EQ(storage.getNumElems(), many + 1);
    void* item = nullptr;
    EXPECT_EQ(storage.getNthElem(many + 1, item), 0);
    EXPECT_EQ(item, &v[2]);
    EXPECT_EQ(storage.getNthElem(32768, item), 0);
    EXPECT_EQ(item, &v[1]);
    // Deleting the first element shifts all 40000 others one place left.
    EXPECT_EQ(storage.deleteElem(1), 0);
    EXPECT_EQ(storage.getNumElems(), many);
}

TEST_F(SimpleStorageBaseTest, CopyAndCompare)
{
    OwningStorage source;
    for (int i = 1; i <= 3; ++i)
        source.add(i);
    OwningStorage target;
    target.add(7);
    IntItems::reset();
    // copy frees the target's own element 7 with Delete, which the deletes count of 1 shows, then
    // fills the target with copies of the source's elements.
    EXPECT_EQ(target.copy(source, IntItems::Copy, IntItems::Delete), 0);
    EXPECT_EQ(IntItems::deletes, 1);
    EXPECT_EQ(Values(target), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(target.compare(source, IntItems::Compare), 0);
    // compare returns 0 for equal storages and 1 otherwise; with a null callback the pointers are
    // compared, and the target's copies have their own addresses.
    EXPECT_EQ(target.compare(source, nullptr), 1);

    // Copying a storage onto itself must keep its elements.
    EXPECT_EQ(target.copy(target, IntItems::Copy, IntItems::Delete), 0);
    EXPECT_EQ(Values(target), (std::vector<int>{1, 2, 3}));

    OwningStorage shorter;
    shorter.add(1);
    // Storages of different lengths compare unequal, and two empty storages compare equal.
    EXPECT_EQ(shorter.compare(source, IntItems::Compare), 1);
    SimpleStorageBase empty1, empty2;
    EXPECT_EQ(empty1.compare(empty2, nullptr), 0);
}

TEST_F(SimpleStorageBaseTest, AssignmentSharesItemsButNotTheArray)
{
    auto original = std::make_unique<ProbeStorage>(10, 3);
    for (int i = 1; i <= 4; ++i)
        original->add(&v[i]);
    ProbeStorage assigned;
    assigned.add(&v[5]);
    // Assignment and copy construction share the element pointers but each gets its own array, so
    // destroying original leaves both readable.
    assigned = *original;
    ProbeStorage copied(*original);
    ProbeStorage& alias = assigned;
    // Self-assignment through alias must not free the array it copies from.
    assigned = alias;
    original.reset();
    EXPECT_EQ(Values(assigned), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Values(copied), (std::vector<int>{1, 2, 3, 4}));
    void* first = nullptr;
    copied.getNthElem(1, first);
    EXPECT_EQ(first, &v[1]);
    // The copy grows by original's step 3, so four elements take 3 and then 6 slots, while the
    // default-constructed assigned ends at 10 slots.
    EXPECT_EQ(copied.getCapacity(), 6) << "the copy grows by the original's step";
    EXPECT_EQ(assigned.getCapacity(), 10) << "assignment keeps the target's own step";
}

TEST_F(SimpleStorageBaseTest, CleanDeletesEveryElementAndFreesTheArray)
{
    ProbeStorage storage;
    for (int i = 1; i <= 3; ++i)
        storage.add(&v[i], nullptr, IntItems::Copy);
    // clean calls Delete once per element, frees the array so the capacity returns to 0, and
    // leaves the storage ready for new adds.
    storage.clean(IntItems::Delete);
    EXPECT_EQ(IntItems::deletes, 3);
    EXPECT_EQ(storage.getNumElems(), 0);
    EXPECT_EQ(storage.getCapacity(), 0);
    EXPECT_EQ(storage.add(&v[1]), 0);
}

} // namespace
