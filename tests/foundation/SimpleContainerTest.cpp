// SimpleList and SimpleStorage: what both containers promise (copies of the elements, each
// container owning its own) as one typed test, then what each adds.
#include "SimpleList.h"
#include "SimpleStorage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// reset puts the list's own cursor at the head; getNext returns null after the last item, ending
// the loop.
std::vector<std::string> Values(const SimpleList<std::string>& list)
{
    std::vector<std::string> out;
    list.reset();
    while (const std::string* item = list.getNext())
        out.push_back(*item);
    return out;
}

// Positions run from 1 to getNumElems; each read returns 0 on success and copies the element into
// value.
std::vector<std::string> Values(const SimpleStorage<std::string>& storage)
{
    std::vector<std::string> out;
    for (int n = 1; n <= storage.getNumElems(); ++n) {
        std::string value;
        EXPECT_EQ(storage.getNthElem(n, value), 0);
        out.push_back(value);
    }
    return out;
}

void put(SimpleList<std::string>& list, const std::string& value)
{
    EXPECT_EQ(list.insert(value), 0);
}

void put(SimpleStorage<std::string>& storage, const std::string& value)
{
    EXPECT_EQ(storage.add(value), 0);
}

// Where the container keeps its first element.
const void* first(const SimpleList<std::string>& list)
{
    return list.head();
}

// The untyped getNthElem of the base class hands out the stored element's address, not a copy.
const void* first(SimpleStorage<std::string>& storage)
{
    void* element = nullptr;
    storage.SimpleStorageBase::getNthElem(1, element);
    return element;
}

template <class Container> class SimpleContainerTest : public ::testing::Test
{
};
using Containers = ::testing::Types<SimpleList<std::string>, SimpleStorage<std::string>>;
// Each typed test below runs once for each container in Containers.
TYPED_TEST_SUITE(SimpleContainerTest, Containers);

TYPED_TEST(SimpleContainerTest, StoresCopies)
{
    TypeParam container;
    std::string word = "alpha";
    put(container, word);
    word = "beta";
    put(container, word);
    word = "changed";
    EXPECT_EQ(Values(container), (std::vector<std::string>{"alpha", "beta"}));
    // The stored values predate the later change to word, and the first element lives at an
    // address other than word's.
    EXPECT_NE(first(container), &word);
}

TYPED_TEST(SimpleContainerTest, CopiesOwnTheirElements)
{
    auto original = std::make_unique<TypeParam>();
    for (const char* s : {"x", "y", "z"})
        put(*original, s);
    TypeParam copied(*original);
    TypeParam assigned;
    put(assigned, "old");
    // assigned held "old" before; assignment replaces it with copies of the original's elements.
    assigned = *original;
    EXPECT_NE(first(copied), first(*original));
    EXPECT_NE(first(assigned), first(*original));
    // Each container deletes its own elements: ASan reports a shared one freed twice.
    original.reset();
    EXPECT_EQ(Values(copied), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(Values(assigned), (std::vector<std::string>{"x", "y", "z"}));
}

TYPED_TEST(SimpleContainerTest, SelfAssignmentKeepsTheElements)
{
    TypeParam container;
    put(container, "kept");
    TypeParam& alias = container;
    // Assigning through a reference to itself must keep the single element.
    container = alias;
    EXPECT_EQ(Values(container), (std::vector<std::string>{"kept"}));
}

TYPED_TEST(SimpleContainerTest, CleanEmptiesTheContainer)
{
    TypeParam container;
    for (const char* s : {"a", "b", "c"})
        put(container, s);
    container.clean();
    EXPECT_EQ(Values(container), std::vector<std::string>{});
    // After clean no first element is left, and the container still accepts new ones.
    EXPECT_EQ(first(container), nullptr);
    put(container, "d");
    EXPECT_EQ(Values(container), (std::vector<std::string>{"d"}));
}

TEST(SimpleList, HeadAndTail)
{
    SimpleList<int> list;
    EXPECT_EQ(list.head(), nullptr);
    for (int i = 0; i < 3; ++i)
        list.insert(i);
    // insert appends, so head is the first value inserted and tail the last.
    EXPECT_EQ(*list.head(), 0);
    EXPECT_EQ(*list.tail(), 2);
    EXPECT_EQ(list.count(), 3);
}

TEST(SimpleStorage, ElementOperationsWorkOnCopies)
{
    SimpleStorage<std::string> storage;
    int index = 0;
    std::string value = "a";
    // The optional index pointer receives the 1-based position of the new element.
    EXPECT_EQ(storage.add(value, &index), 0);
    EXPECT_EQ(index, 1);
    value = "c";
    EXPECT_EQ(storage.add(value), 0);
    // Inserting at position 2 places "b" before "c".
    EXPECT_EQ(storage.insert("b", 2), 0);
    EXPECT_EQ(Values(storage), (std::vector<std::string>{"a", "b", "c"}));

    EXPECT_EQ(storage.findNth("c"), 3) << "equality of the element type";
    EXPECT_EQ(storage.findNth("z"), -1);
    EXPECT_EQ(storage.replaceNthElem(1, "A"), 0);
    EXPECT_EQ(storage.deleteElem("b"), 0);
    // Deleting an absent value still returns 0; deleteElem also accepts a 1-based position.
    EXPECT_EQ(storage.deleteElem("absent"), 0);
    EXPECT_EQ(Values(storage), (std::vector<std::string>{"A", "c"}));
    EXPECT_EQ(storage.deleteElem(1), 0);
    EXPECT_EQ(Values(storage), (std::vector<std::string>{"c"}));

    std::string out = "untouched";
    // Position 0 and positions past the count return -1 and leave out unchanged.
    EXPECT_EQ(storage.getNthElem(0, out), -1);
    EXPECT_EQ(storage.getNthElem(2, out), -1);
    EXPECT_EQ(out, "untouched");
}

TEST(SimpleStorage, ReplaceWithItsOwnElement)
{
    SimpleStorage<std::string> storage;
    storage.add("same");
    void* element = nullptr;
    storage.SimpleStorageBase::getNthElem(1, element);
    // Replacing an element with a reference to itself keeps its value.
    EXPECT_EQ(storage.replaceNthElem(1, *static_cast<std::string*>(element)), 0);
    EXPECT_EQ(Values(storage), (std::vector<std::string>{"same"}));
}

// Exposes the capacity, which shows the growth step a storage uses.
struct ProbeStorage : SimpleStorage<std::string> {
    using SimpleStorage::SimpleStorage;
    using SimpleStorageBase::getCapacity;
};

TEST(SimpleStorage, CopyTakesTheGrowthStepAssignmentKeepsItsOwn)
{
    ProbeStorage original(10, 2);
    for (const char* s : {"x", "y", "z"})
        original.add(s);
    ProbeStorage copied(original);
    ProbeStorage assigned(10, 5);
    assigned = original;
    // The copy holds three elements in steps of the original's 2, giving capacity 4; the assigned
    // storage keeps its own step of 5, giving 5.
    EXPECT_EQ(copied.getCapacity(), 4);
    EXPECT_EQ(assigned.getCapacity(), 5);
    EXPECT_EQ(Values(assigned), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(SimpleStorage, PointerElementsOwnOnlyTheirCells)
{
    auto object = std::make_unique<std::string>("outlives the storage");
    {
        // With pointer elements only the pointers are stored and freed; clean and destruction
        // leave the pointed-to string alive.
        SimpleStorage<std::string*> storage;
        storage.add(object.get());
        std::string* out = nullptr;
        EXPECT_EQ(storage.getNthElem(1, out), 0);
        EXPECT_EQ(out, object.get());
        EXPECT_EQ(storage.findNth(object.get()), 1);
        storage.clean();
        storage.add(object.get());
    }
    EXPECT_EQ(*object, "outlives the storage");
}

} // namespace
