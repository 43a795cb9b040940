/*
 * Tests SimpleStorage<T>, a typed layer over SimpleStorageBase that keeps its own copies of T
 * values and finds them through T's equality. Values reads each element by copying it out through
 * the typed getNthElem. Some tests call SimpleStorageBase::getNthElem to get the raw void* of a
 * stored element and check pointer identity, and ProbeStorage exposes the capacity so the growth
 * step shows. For pointer element types the storage owns only the cells that hold the pointers,
 * never the objects they point to.
 */
#include "SimpleStorage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> Values(const SimpleStorage<std::string>& storage)
{
    std::vector<std::string> out;
    for (int n = 1; n <= storage.getNumElems(); ++n) {
        std::string value;
        // The typed getNthElem copies the element into value and returns 0 for a valid 1-based n.
        EXPECT_EQ(storage.getNthElem(n, value), 0);
        out.push_back(value);
    }
    return out;
}

TEST(SimpleStorage, ElementOperationsWorkOnCopies)
{
    SimpleStorage<std::string> storage;
    int index = 0;
    std::string value = "a";
    EXPECT_EQ(storage.add(value, &index), 0);
    EXPECT_EQ(index, 1);
    // Changing value after add must leave the stored "a" as it was.
    value = "c";
    EXPECT_EQ(storage.add(value), 0);
    // insert at 2 puts "b" in front of "c", which moves to index 3.
    EXPECT_EQ(storage.insert("b", 2), 0);
    EXPECT_EQ(Values(storage), (std::vector<std::string>{"a", "b", "c"}));

    EXPECT_EQ(storage.findNth("c"), 3) << "equality of the element type";
    EXPECT_EQ(storage.findNth("z"), -1);
    EXPECT_EQ(storage.replaceNthElem(1, "A"), 0);
    EXPECT_EQ(storage.deleteElem("b"), 0);
    // Deleting an absent value returns 0 and leaves the elements as they are.
    EXPECT_EQ(storage.deleteElem("absent"), 0);
    EXPECT_EQ(Values(storage), (std::vector<std::string>{"A", "c"}));
    EXPECT_EQ(storage.deleteElem(1), 0);
    EXPECT_EQ(Values(storage), (std::vector<std::string>{"c"}));

    std::string out = "untouched";
    EXPECT_EQ(storage.getNthElem(0, out), -1);
    EXPECT_EQ(storage.getNthElem(2, out), -1);
    // On a refused index the output argument keeps its earlier contents.
    EXPECT_EQ(out, "untouched");
}

TEST(SimpleStorage, ReplaceWithItsOwnElement)
{
    SimpleStorage<std::string> storage;
    storage.add("same");
    void* element = nullptr;
    // The qualified base call gives the raw address of the stored string.
    storage.SimpleStorageBase::getNthElem(1, element);
    // The argument is a reference to the stored element itself, so replace must take its copy
    // before it frees the old element.
    EXPECT_EQ(storage.replaceNthElem(1, *static_cast<std::string*>(element)), 0);
    EXPECT_EQ(Values(storage), (std::vector<std::string>{"same"}));
}

TEST(SimpleStorage, CopiesOwnTheirElements)
{
    auto original = std::make_unique<SimpleStorage<std::string>>(10, 2);
    for (const char* s : {"x", "y", "z"})
        original->add(s);
    SimpleStorage<std::string> copied(*original);
    SimpleStorage<std::string> assigned;
    assigned.add("old");
    assigned = *original;
    void* a = nullptr;
    void* b = nullptr;
    original->SimpleStorageBase::getNthElem(1, a);
    copied.SimpleStorageBase::getNthElem(1, b);
    // Different element addresses show that the copy made its own strings and does not share
    // original's.
    EXPECT_NE(a, b);
    // Each storage deletes its own elements: ASan reports a shared one freed twice.
    original.reset();
    EXPECT_EQ(Values(copied), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(Values(assigned), (std::vector<std::string>{"x", "y", "z"}));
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
    // The copy takes original's step 2, so three elements need 4 slots, while assigned keeps its
    // own step 5 and needs 5.
    EXPECT_EQ(copied.getCapacity(), 4);
    EXPECT_EQ(assigned.getCapacity(), 5);
    EXPECT_EQ(Values(assigned), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(SimpleStorage, SelfAssignmentKeepsTheElements)
{
    SimpleStorage<std::string> storage;
    storage.add("kept");
    SimpleStorage<std::string>& alias = storage;
    storage = alias;
    EXPECT_EQ(Values(storage), (std::vector<std::string>{"kept"}));
}

TEST(SimpleStorage, PointerElementsOwnOnlyTheirCells)
{
    auto object = std::make_unique<std::string>("outlives the storage");
    {
        SimpleStorage<std::string*> storage;
        storage.add(object.get());
        std::string* out = nullptr;
        EXPECT_EQ(storage.getNthElem(1, out), 0);
        EXPECT_EQ(out, object.get());
        EXPECT_EQ(storage.findNth(object.get()), 1);
        // clean frees only the cells that hold the pointer; object outlives the storage's
        // destructor and is still checked afterwards.
        storage.clean();
        storage.add(object.get());
    }
    EXPECT_EQ(*object, "outlives the storage");
}

} // namespace
