/*
 * Tests SimpleList's ownership rules with gtest: insert stores copies, every list made by copy
 * construction or assignment holds its own items, self-assignment keeps them, and clean empties
 * the list so it can be reused. Values walks a list with reset and then getNext until it returns
 * null, so each check sees the items in insertion order.
 */
#include "SimpleList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> Values(const SimpleList<std::string>& list)
{
    std::vector<std::string> out;
    // reset must come first so that getNext starts again from the head even after an earlier walk
    // of the same list.
    list.reset();
    while (const std::string* item = list.getNext())
        out.push_back(*item);
    return out;
}

TEST(SimpleList, InsertStoresCopies)
{
    SimpleList<std::string> list;
    std::string word = "alpha";
    // insert returns 0 on success, and changing word afterwards must leave the stored "alpha"
    // untouched.
    EXPECT_EQ(list.insert(word), 0);
    word = "beta";
    EXPECT_EQ(list.insert(word), 0);
    word = "changed";
    EXPECT_EQ(Values(list), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(*list.head(), "alpha");
    EXPECT_EQ(*list.tail(), "beta");
    // The tail's address differs from word's, so the list keeps its own object and not a pointer
    // to the argument.
    EXPECT_NE(list.tail(), &word);
}

TEST(SimpleList, CopiesOwnTheirItems)
{
    auto original = std::make_unique<SimpleList<std::string>>();
    original->insert("one");
    original->insert("two");
    SimpleList<std::string> copied(*original);
    SimpleList<std::string> assigned;
    assigned.insert("old");
    // Assigning over a list that already holds "old" must drop that item and take copies of
    // original's items.
    assigned = *original;
    EXPECT_NE(copied.head(), original->head());
    EXPECT_NE(assigned.head(), original->head());
    // Each list deletes its own items: ASan reports a shared item freed twice.
    original.reset();
    EXPECT_EQ(Values(copied), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Values(assigned), (std::vector<std::string>{"one", "two"}));
}

TEST(SimpleList, SelfAssignmentKeepsTheItems)
{
    SimpleList<std::string> list;
    list.insert("kept");
    SimpleList<std::string>& alias = list;
    // alias refers to list itself, so an assignment that freed its items before copying would lose
    // "kept".
    list = alias;
    EXPECT_EQ(Values(list), (std::vector<std::string>{"kept"}));
}

TEST(SimpleList, CleanEmptiesTheList)
{
    SimpleList<int> list;
    for (int i = 0; i < 3; ++i)
        list.insert(i);
    list.clean();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.head(), nullptr);
    // After clean the list takes inserts again, and the new item becomes the tail.
    list.insert(4);
    EXPECT_EQ(*list.tail(), 4);
}

} // namespace
