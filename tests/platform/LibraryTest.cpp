/*
 * Tests the LoadLibrary layer that maps Windows library names and paths to shared objects: string
 * and dialog resources of xnresrc.dll, symbol lookup and lookup by address in a test library, the
 * error codes of failed loads and calls, and reference counting under which the library's entry
 * point runs on first load and on last free.
 */
#include "Library.h"

#include "FaultHooks.h"
#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

TEST(LibraryTest, ResourceLibraryByWindowsName)
{
    HMODULE module = LoadLibrary("xnresrc.dll");
    ASSERT_NE(module, nullptr);
    char buf[128];
    EXPECT_GT(LoadString(module, 209, buf, sizeof buf), 0);
    EXPECT_GT(LoadString(module, 208, buf, sizeof buf), 0);
    EXPECT_NE(std::strstr(buf, "%d"), nullptr) << "208 takes the number";
    int full = LoadString(module, 210, buf, sizeof buf);
    // LoadString returns the length copied without the nul: a buffer of 6 holds 5 characters of
    // string 210, which is longer, plus the terminator.
    EXPECT_EQ(LoadString(module, 210, buf, 6), 5);
    EXPECT_EQ(std::strlen(buf), 5u);
    EXPECT_GT(full, 5);
    // An unknown id returns 0, leaves the buffer empty and sets ERROR_RESOURCE_NAME_NOT_FOUND.
    EXPECT_EQ(LoadString(module, 5, buf, sizeof buf), 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // The port monitor's message table is there too.
    EXPECT_EQ(LoadString(module, 342, buf, sizeof buf), 26);
    EXPECT_STREQ(buf, "Port 25 is already in use.");
    DWORD size = 0;
    // 209 is a string, not a dialog, so no dialog data is found for it.
    EXPECT_EQ(GetResourceData(module, RT_DIALOG, 209, &size), nullptr);
    // The fax and e-mail dialogs that the port monitor shares with luzeph.
    for (UINT id : {160u, 161u}) {
        // Dialog resources come back as text that starts with a caption line.
        const char* text = static_cast<const char*>(GetResourceData(module, RT_DIALOG, id, &size));
        ASSERT_NE(text, nullptr) << id;
        EXPECT_EQ(std::string(text, 9), "caption \"") << id;
    }
    EXPECT_TRUE(FreeLibrary(module));
    // A second free of the same handle fails, since the handle is no longer valid.
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(LibraryTest, NamesAndPathsMapToSharedObjects)
{
    // The same library is reached by a bare name and by a Windows path with backslashes and an
    // upper-case .DLL suffix.
    std::string windowsPath = XN_BINARY_DIR "/xntestlib.DLL";
    for (char& c : windowsPath) {
        if (c == '/')
            c = '\\';
    }
    for (const std::string& name : {std::string("xntestlib"), windowsPath}) {
        HMODULE module = LoadLibrary(name.c_str());
        ASSERT_NE(module, nullptr) << name;
        auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "xnTestAnswer"));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(GetProcAddress(module, "noSuchFunction"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

        HMODULE found = nullptr;
        // Looking up the module from the address of one of its functions gives the handle
        // LoadLibrary returned, without changing its count.
        EXPECT_TRUE(GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                          GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      reinterpret_cast<LPCSTR>(answer), &found));
        EXPECT_EQ(found, module);
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST(LibraryTest, LoadFailuresCarryTheirCause)
{
    SetLastError(0);
    EXPECT_EQ(LoadLibrary("nosuchlibrary.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // An empty name is reported as a parameter error, not as a missing module.
    EXPECT_EQ(LoadLibrary(""), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    TempWorkspace ws;
    // Loading junk.dll finds libjunk.so in the same folder; the file exists but is no shared
    // object, so the error is ERROR_BAD_EXE_FORMAT.
    ws.write("libjunk.so", "not a shared object");
    EXPECT_EQ(LoadLibrary(ws.path("junk.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));

    // The injected failure names xnresrc.dll, so that load fails while xntestlib.dll still loads.
    PlatformFailNext("library.load", ERROR_MOD_NOT_FOUND, -1, "xnresrc.dll");
    EXPECT_EQ(LoadLibrary("xnresrc.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    HMODULE other = LoadLibrary("xntestlib.dll");
    EXPECT_NE(other, nullptr);
    PlatformClearFailures();
    FreeLibrary(other);

    char buf[8];
    // A null module counts as an invalid handle for LoadString.
    EXPECT_EQ(LoadString(nullptr, 209, buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

TEST(LibraryTest, EntryPointRunsOnFirstLoadAndLastFree)
{
    TempWorkspace workspace;
    // xntestlib writes each entry-point call to the file named by this variable.
    workspace.setEnv("XNTESTLIB_ENTRY_LOG", workspace.path("entry").c_str());
    HMODULE first = LoadLibrary("xntestlib");
    HMODULE second = LoadLibrary("xntestlib");
    ASSERT_NE(first, nullptr);
    // A second load returns the same handle and does not attach again; only the last free
    // detaches.
    EXPECT_EQ(second, first);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(workspace.lines("entry"), std::vector<std::string>{"attach"});
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(workspace.lines("entry"), (std::vector<std::string>{"attach", "detach"}));

    // A refused attach is undone and the load fails.
    workspace.setEnv("XNTESTLIB_REFUSE", "1");
    // The log shows the refused attach followed by its detach, and the error is
    // ERROR_DLL_INIT_FAILED.
    EXPECT_EQ(LoadLibrary("xntestlib"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(workspace.lines("entry"),
              (std::vector<std::string>{"attach", "detach", "attach", "detach"}));
}

} // namespace
