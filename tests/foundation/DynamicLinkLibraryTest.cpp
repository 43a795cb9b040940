/*
 * Tests for loading a library by name or by an environment-variable path, and for looking up
 * functions and string resources in it. They check the codes that load, unload and getProcAddress
 * return on success and failure, a load retried after a failure, and that copies and assignments
 * release only their own load.
 */
#include "DynamicLinkLibrary.h"

#include "FaultHooks.h"
#include "Library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

TEST(DynamicLinkLibraryTest, MissingLibraryFailsEverywhereAndIsRetried)
{
    DynamicLinkLibrary missing(Str("nosuchlibrary.dll"), 1);
    void* fn = nullptr;
    EXPECT_EQ(missing.load(), 1);
    EXPECT_EQ(missing.getHandle(), nullptr);
    EXPECT_TRUE(missing.getStringResource(209).isEmpty());
    EXPECT_EQ(missing.getProcAddress("xnTestAnswer", &fn), 1);
    EXPECT_EQ(missing.unload(), 0);

    // A load that fails once is tried again at the next use.
    PlatformFailNext("library.load", ERROR_MOD_NOT_FOUND, -1);
    DynamicLinkLibrary later(Str("xntestlib.dll"), 1);
    // The failed load keeps no handle, so the lookup below loads again once failures are cleared.
    EXPECT_EQ(later.load(), 1);
    PlatformClearFailures();
    EXPECT_EQ(later.getProcAddress("xnTestAnswer", &fn), 0);
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(fn)(), 42);
    EXPECT_EQ(later.getProcAddress("noSuchFunction", &fn), 1);
    // A failed lookup resets fn to null rather than leaving the earlier address.
    EXPECT_EQ(fn, nullptr);
}

TEST(DynamicLinkLibraryTest, OrdinalsAreNotSupported)
{
    DynamicLinkLibrary lib(Str("xntestlib.dll"), 1);
    // fn starts as a non-null marker to show that an ordinal lookup leaves it untouched.
    void* fn = &lib;
    EXPECT_EQ(lib.getProcAddress(1UL, &fn), -1);
    EXPECT_EQ(fn, &lib);
}

TEST(DynamicLinkLibraryTest, UnloadReportsWhatItReleased)
{
    DynamicLinkLibrary lib(Str("xntestlib.dll"), 0);
    EXPECT_EQ(lib.unload(), 0);
    EXPECT_EQ(lib.load(), 0);
    // A second load reuses the existing handle, so one unload releases it and the next finds
    // nothing.
    EXPECT_EQ(lib.load(), 0);
    EXPECT_EQ(lib.unload(), 1);
    EXPECT_EQ(lib.unload(), 0);
}

TEST(DynamicLinkLibraryTest, StringResourcesAreCutToTheBuffer)
{
    DynamicLinkLibrary lib(Str("xntestlib.dll"), 1);
    // A resource longer than the buffer comes back cut to 2047 bytes.
    EXPECT_EQ(lib.getStringResource(1).numBytes(), 2047);
    EXPECT_EQ(lib.getStringResource(2), "short text");
    EXPECT_TRUE(lib.getStringResource(3).isEmpty());
}

TEST(DynamicLinkLibraryTest, PathFromEnvironmentDirectoryAndModule)
{
    std::string bin = XN_BINARY_DIR;
    // For example, "/build/bin" splits into parent "/build" and directory "bin".
    std::string parent = bin.substr(0, bin.rfind('/'));
    std::string dir = bin.substr(bin.rfind('/') + 1);
    setenv("XN_TEST_LIBRARY_BASE", parent.c_str(), 1);
    char var[] = "XN_TEST_LIBRARY_BASE";
    char module[] = "xntestlib.dll";
    // The path is built from the variable's value, the directory and the module name.
    DynamicLinkLibrary found(var, dir.data(), module, 1);
    EXPECT_EQ(found.load(), 0);
    unsetenv("XN_TEST_LIBRARY_BASE");
    // Unset, the path starts at the root: "\bin\xntestlib.dll" is not there.
    DynamicLinkLibrary rooted(var, dir.data(), module, 1);
    EXPECT_EQ(rooted.load(), 1);
}

TEST(DynamicLinkLibraryTest, CopiesReleaseOnlyTheirOwnLoad)
{
    DynamicLinkLibrary owner(Str("xntestlib.dll"), 1);
    ASSERT_EQ(owner.load(), 0);
    {
        DynamicLinkLibrary copy(owner);
        DynamicLinkLibrary assigned(Str("nosuchlibrary.dll"), 1);
        // Assignment drops the failed library and takes its own load of the owner's library.
        assigned = owner;
        void* fn = nullptr;
        EXPECT_EQ(copy.getProcAddress("xnTestAnswer", &fn), 0);
        EXPECT_EQ(assigned.getProcAddress("xnTestAnswer", &fn), 0);
    } // both release what they hold
    void* fn = nullptr;
    EXPECT_EQ(owner.getProcAddress("xnTestAnswer", &fn), 0);
    EXPECT_EQ(owner.unload(), 1) << "the owner's load was released by a copy";

    DynamicLinkLibrary unloaded(Str("xntestlib.dll"), 1);
    DynamicLinkLibrary copyOfUnloaded(unloaded);
    // A copy of a never-loaded library has nothing to release.
    EXPECT_EQ(copyOfUnloaded.unload(), 0);
}

} // namespace
