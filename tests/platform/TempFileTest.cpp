/*
 * Tests CreateTempFile, which makes a file in the directory named by TMP and returns its name, and
 * DeleteFileA/DeleteFileW, with errors reported through GetLastError. Each test points TMP at, or
 * writes into, its own TempWorkspace directory.
 */
#include "TempFile.h"

#include "LastError.h"
#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>

namespace
{

TEST(TempFile, EachCallCreatesANewOwnerOnlyFileInTmp)
{
    TempWorkspace work;
    work.setEnv("TMP", work.dir().c_str());
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        std::string name;
        // Twenty calls with an empty prefix; the set size at the end shows that no name repeats.
        ASSERT_TRUE(CreateTempFile("", name));
        EXPECT_EQ(name.rfind(work.dir() + "/", 0), 0u) << name;
        struct stat info {
        };
        ASSERT_EQ(stat(name.c_str(), &info), 0) << "the file exists when its name is given";
        EXPECT_EQ(info.st_size, 0);
        // The mode bits, masked with 0777, must be exactly 0600, which means read and write for
        // the owner only.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20u);
}

TEST(TempFile, MissingDirectoryFailsWithItsName)
{
    TempWorkspace work;
    work.setEnv("TMP", work.path("gone").c_str());
    std::string name;
    EXPECT_FALSE(CreateTempFile("", name));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // On failure the name is still filled in with the attempted path under the missing directory.
    EXPECT_EQ(name.rfind(work.path("gone") + "/", 0), 0u) << name;
}

TEST(TempFile, DeleteTakesNarrowAndWidePaths)
{
    TempWorkspace work;
    work.write("a.txt", "a");
    work.write("b\xC3\xA9.txt", "b");
    EXPECT_TRUE(DeleteFileA(work.path("a.txt").c_str()));
    EXPECT_FALSE(work.exists("a.txt"));
    EXPECT_FALSE(DeleteFileA(work.path("a.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    std::u16string wide;
    // Widening each byte is correct for ASCII directory bytes. The é is then appended as one
    // UTF-16 unit, while the file on disk was named with UTF-8 bytes, so DeleteFileW must convert
    // between the two.
    for (char c : work.dir() + "/b")
        wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    wide += u"\u00E9.txt";
    EXPECT_TRUE(DeleteFileW(reinterpret_cast<LPCWSTR>(wide.c_str())));
    EXPECT_FALSE(work.exists("b\xC3\xA9.txt"));
    EXPECT_FALSE(DeleteFileW(nullptr));
}

} // namespace
