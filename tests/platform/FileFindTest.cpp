/*
 * Tests the FindFirstFileA, FindNextFileA and FindClose layer over a temporary directory with four
 * files and one directory named like a file. The search helper collects every name a pattern
 * yields, optionally with its attributes, and closes the handle afterwards. The tests cover name
 * order, the "*" and "?" wildcards, a backslash as separator, brackets taken literally, and the
 * failing cases.
 */
#include "FileFind.h"

#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

class FileFindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // sub.txt is a directory, so "*.txt" also yields a directory entry.
        fs::create_directories(dir / "sub.txt");
        for (const char* name : {"b.txt", "a.txt", "c.doc", "ab.txt"})
            std::ofstream(dir / name) << name;
    }

    std::vector<std::string> search(const std::string& pattern,
                                    std::vector<DWORD>* attributes = nullptr)
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA(pattern.c_str(), &data);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do {
            names.push_back(data.cFileName);
            if (attributes)
                attributes->push_back(data.dwFileAttributes);
        } while (FindNextFileA(h, &data));
        EXPECT_TRUE(FindClose(h));
        return names;
    }

    TempWorkspace workspace;
    fs::path dir = workspace.dir();
};

TEST_F(FileFindTest, MatchesInNameOrderWithDirectoriesIncluded)
{
    std::vector<DWORD> attributes;
    EXPECT_EQ(search((dir / "*.txt").string(), &attributes),
              (std::vector<std::string>{"a.txt", "ab.txt", "b.txt", "sub.txt"}));
    // Sorted by name, sub.txt comes last and a.txt first, so the two ends show the directory and
    // the plain file attributes.
    EXPECT_EQ(attributes.back(), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(attributes.front(), (DWORD)FILE_ATTRIBUTE_NORMAL);
    // "?" matches exactly one character, so ab.txt is left out.
    EXPECT_EQ(search((dir / "?.txt").string()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(FileFindTest, BackslashSeparatesTheDirectoryToo)
{
    EXPECT_EQ(search(dir.string() + "\\c.*"), (std::vector<std::string>{"c.doc"}));
}

TEST_F(FileFindTest, BracketsAreNoSet)
{
    for (const char* name : {"r[1].txt", "r1.txt", "r].txt"})
        std::ofstream(dir / name) << name;
    // Brackets are plain characters, not a set, so "r[1]*" does not match r1.txt.
    EXPECT_EQ(search((dir / "r[1]*").string()), (std::vector<std::string>{"r[1].txt"}));
    EXPECT_EQ(search((dir / "r]?txt").string()), (std::vector<std::string>{"r].txt"}));
}

TEST_F(FileFindTest, NoMatchOrNoDirectoryGivesInvalidHandle)
{
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA((dir / "*.pdf").string().c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA((dir / "missing" / "*").string().c_str(), &data),
              INVALID_HANDLE_VALUE);
    // Ending a search on an invalid handle fails instead of returning a name.
    EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &data));
}

} // namespace
