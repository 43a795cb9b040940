// The monitor libraries loaded by name in this process, as the spooler loads them: the
// Windows NT build through its exports, the Windows 95 build through its table.
#include "Desktop.h"
#include "Library.h"
#include "MonitorWorkspace.h"
#include "PortMonitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// The EnumPorts and record calls of one build, with its character type.
struct Build {
    // Library name handed to LoadLibrary as it stands.
    const char* library;
    // True for the build that exports its wide-character calls by name; false for the build
    // reached through the table that InitializeMonitorEx fills.
    bool wide;
};

// Each test runs once per Build. SetUp fills only the pointers that belong to that build, and the
// helpers below pick the wide or the narrow call by the same flag, so test bodies never check the
// build themselves.
class PortEntriesTest : public ::testing::TestWithParam<Build>
{
protected:
    void SetUp() override
    {
        module = LoadLibrary(GetParam().library);
        ASSERT_NE(module, nullptr) << GetLastError();
        if (GetParam().wide) {
            enumPortsW = reinterpret_cast<EnumPortsWFn>(GetProcAddress(module, "EnumPortsW"));
            writePort = reinterpret_cast<WritePortFn>(GetProcAddress(module, "WritePort"));
            endDocPort = reinterpret_cast<EndDocPortFn>(GetProcAddress(module, "EndDocPort"));
            deletePortW = reinterpret_cast<DeletePortWFn>(GetProcAddress(module, "DeletePortW"));
            addPortW = reinterpret_cast<AddPortWFn>(GetProcAddress(module, "AddPortW"));
            configurePortW =
                reinterpret_cast<ConfigurePortWFn>(GetProcAddress(module, "ConfigurePortW"));
            // A fatal failure in SetUp makes gtest skip the test body, so no test calls through a
            // null export.
            ASSERT_TRUE(enumPortsW && writePort && endDocPort && deletePortW && addPortW &&
                        configurePortW);
            // The wide build must not also export the table entry point.
            EXPECT_EQ(GetProcAddress(module, "InitializeMonitorEx"), nullptr);
        } else {
            auto initialize = reinterpret_cast<InitializeMonitorExFn>(
                GetProcAddress(module, "InitializeMonitorEx"));
            ASSERT_NE(initialize, nullptr);
            // A mutable array, because the entry point takes a non-const char pointer.
            char root[] = "";
            ASSERT_TRUE(initialize(root, &table));
            // The narrow table leaves OpenPortEx unset. The two optional calls are present and
            // refuse with FALSE even when every argument is null.
            EXPECT_EQ(table.pfnOpenPortEx, nullptr);
            EXPECT_FALSE(table.pfnGetPrinterDataFromPort(nullptr, 0, nullptr, nullptr, 0, nullptr,
                                                         0, nullptr));
            EXPECT_FALSE(table.pfnSetPortTimeOuts(nullptr, nullptr, 0));
            // Only WritePort and EndDocPort are copied to members; the other narrow calls are made
            // through table directly.
            writePort = table.pfnWritePort;
            endDocPort = table.pfnEndDocPort;
            EXPECT_EQ(GetProcAddress(module, "EnumPortsW"), nullptr);
        }
    }
    void TearDown() override
    {
        // Fails the test if UiUnanswered reports anything, then clears the UI script so that
        // scripted answers cannot reach the next test.
        EXPECT_THAT(UiUnanswered(), ::testing::IsEmpty());
        UiScriptReset();
        // module stays null when LoadLibrary failed in SetUp, so FreeLibrary only ever gets a
        // loaded library.
        if (module)
            FreeLibrary(module);
    }

    BOOL enumPorts(DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned)
    {
        // Both builds are called with a null server name; the rest of the arguments pass through
        // unchanged.
        if (GetParam().wide)
            return enumPortsW(nullptr, level, buffer, size, needed, returned);
        return table.pfnEnumPorts(nullptr, level, buffer, size, needed, returned);
    }
    // A port call of the form (server name, window, text) in the build's characters.
    template <class Wide, class Narrow>
    BOOL byName(Wide wide, Narrow narrow, const std::string& text)
    {
        // Both function pointers are passed, but only the one for this build is called, so the
        // other may be null. The text is copied because the calls take a non-const pointer. For
        // the wide build each char is widened to one char16_t, so "LV9:" becomes u"LV9:".
        if (GetParam().wide) {
            std::u16string w(text.begin(), text.end());
            return wide(nullptr, nullptr, w.data());
        }
        std::string n = text;
        return narrow(nullptr, nullptr, n.data());
    }
    BOOL deletePort(const std::string& name)
    {
        return byName(deletePortW, table.pfnDeletePort, name);
    }
    BOOL addPort(const std::string& monitorName)
    {
        // The argument is a monitor name, not a port name; the dialog that asks for the new port's
        // name is scripted in AddingAPortAsksOnlyForThisMonitor.
        return byName(addPortW, table.pfnAddPort, monitorName);
    }
    BOOL configurePort(const std::string& name)
    {
        return byName(configurePortW, table.pfnConfigurePort, name);
    }
    // A screenshot of the window as a person would see it, kept with the build's artefacts.
    static UiAnswer& grab(UiAnswer& answer, const std::string& name)
    {
        // XN_ARTEFACTS chooses the folder; when it is unset or empty, the screenshots go to
        // artefacts under the working directory.
        const char* dir = std::getenv("XN_ARTEFACTS");
        const std::string root = dir && *dir ? dir : "artefacts";
        std::filesystem::create_directories(root);
        const std::string png = root + "/" + name + ".png";
        // png is captured by value because the callback runs later, when the scripted dialog
        // opens, after grab has returned.
        return answer.call([png](CWnd& window) { EXPECT_TRUE(UiGrabWindow(window, png)); });
    }
    std::string text(const void* p) const
    {
        if (!GetParam().wide)
            return static_cast<const char*>(p);
        // Reads up to the terminator and narrows each UTF-16 unit to one char, which gives the
        // ASCII names these tests compare against.
        std::u16string wide(static_cast<const char16_t*>(p));
        return std::string(wide.begin(), wide.end());
    }

    MonitorWorkspace ws;
    HMODULE module = nullptr;
    // Zero-initialised; InitializeMonitorEx fills it only for the narrow build.
    MONITOR table{};
    // These four wide pointers are set only for the wide build; writePort and endDocPort are set
    // for both builds.
    EnumPortsWFn enumPortsW = nullptr;
    DeletePortWFn deletePortW = nullptr;
    AddPortWFn addPortW = nullptr;
    ConfigurePortWFn configurePortW = nullptr;
    WritePortFn writePort = nullptr;
    EndDocPortFn endDocPort = nullptr;
};

TEST_P(PortEntriesTest, EmptyPortListAnswersNothingWhateverTheBuffer)
{
    // The list exists but holds no ports, unlike MissingPortListFails, where no list exists at
    // all.
    ws.addEmptyPortList();
    BYTE buffer[16];
    for (DWORD size : {0u, 16u}) {
        for (DWORD level : {1u, 2u}) {
            // Both outputs start at 99, so the check shows they were written as 0 rather than left
            // alone.
            DWORD needed = 99, returned = 99;
            // A null buffer of size 0 still succeeds, since an empty list needs no room.
            EXPECT_TRUE(enumPorts(level, size ? buffer : nullptr, size, &needed, &returned));
            EXPECT_EQ(needed, 0u);
            EXPECT_EQ(returned, 0u);
        }
    }
}

TEST_P(PortEntriesTest, MissingPortListFails)
{
    DWORD needed = 0, returned = 0;
    // Nothing was added to the workspace, so the list is missing and the call fails instead of
    // reporting zero ports.
    EXPECT_FALSE(enumPorts(1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_P(PortEntriesTest, PortsAreSizedThenFilledInKeyOrder)
{
    // LV1: comes before Second port in key order, and the records must come back in that order
    // (see names below).
    ws.addPort("LV1:", {{"Host", ""}});
    ws.addPort("Second port", {});
    const size_t ch = GetParam().wide ? 2 : 1;

    // returned starts at 7 to show that a failed call resets it to 0.
    DWORD needed = 0, returned = 7;
    EXPECT_FALSE(enumPorts(1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Level 1 holds one pointer per port plus each name with its terminator: 5 units for LV1: and
    // 12 for Second port. On a 64-bit wide build that is 16 + 34 = 50 bytes.
    EXPECT_EQ(needed, 2 * sizeof(void*) + (5 + 12) * ch);
    EXPECT_EQ(returned, 0u);

    DWORD needed2 = 0;
    EXPECT_FALSE(enumPorts(2, nullptr, 0, &needed2, &returned));
    // Each record carries its own copy of the monitor name (11 units with its terminator) and of
    // the description (15 units). Both are counted per port, not shared between ports.
    const size_t perPort = sizeof(PORT_INFO_2A) + (11 + 15) * ch; // "Local Port", description
    EXPECT_EQ(needed2, 2 * perPort + (5 + 12) * ch);

    // One byte short fails and says what it needs; the exact size fills.
    std::vector<std::max_align_t> storage(needed2 / sizeof(std::max_align_t) + 1);
    // max_align_t storage keeps the records aligned, and the extra element makes sure at least
    // needed2 bytes remain after the division rounds down.
    auto* buffer = reinterpret_cast<BYTE*>(storage.data());
    DWORD again = 0;
    // One byte too few: the call still reports the full size and hands back no records.
    EXPECT_FALSE(enumPorts(2, buffer, needed2 - 1, &again, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(again, needed2);
    EXPECT_EQ(returned, 0u);

    ASSERT_TRUE(enumPorts(2, buffer, needed2, &again, &returned));
    ASSERT_EQ(returned, 2u);
    const std::string names[] = {"LV1:", "Second port"};
    for (DWORD i = 0; i < returned; ++i) {
        // The records' strings lie behind the records, inside the buffer.
        const auto* info = reinterpret_cast<const PORT_INFO_2A*>(buffer) + i;
        // Each of the three string pointers must fall between the end of the second record and
        // needed2. That keeps every string inside the caller's buffer.
        for (const void* p : {static_cast<const void*>(info->pPortName),
                              static_cast<const void*>(info->pMonitorName),
                              static_cast<const void*>(info->pDescription)}) {
            EXPECT_GE(static_cast<const BYTE*>(p), buffer + 2 * sizeof(PORT_INFO_2A));
            EXPECT_LT(static_cast<const BYTE*>(p), buffer + needed2);
        }
        EXPECT_EQ(text(info->pPortName), names[i]);
        EXPECT_EQ(text(info->pMonitorName), "Local Port");
        EXPECT_EQ(text(info->pDescription), "Lumaset Vuzedi");
        EXPECT_EQ(info->fPortType, static_cast<DWORD>(PORT_TYPE_WRITE));
        // Reserved must come back as zero.
        EXPECT_EQ(info->Reserved, 0u);
    }

    // The level 1 size is enough for the reused buffer. Index 1 is Second port, so level 1 keeps
    // the same order.
    ASSERT_TRUE(enumPorts(1, buffer, needed, &again, &returned));
    EXPECT_EQ(text(reinterpret_cast<const PORT_INFO_1A*>(buffer)[1].pName), "Second port");

    // Level 3 is not rejected: it succeeds with size 0 and reports that it needs nothing.
    EXPECT_TRUE(enumPorts(3, buffer, 0, &again, &returned)) << "other levels list nothing";
    EXPECT_EQ(again, 0u);
}

TEST_P(PortEntriesTest, DeletingReportsWhatFailed)
{
    ws.addPort("LV1:", {{"Host", "h"}});
    // A name that matches no port gives ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(deletePort("LV2:"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(deletePort("LV1:\\x")) << "a name is one key, never a path";
    std::map<std::string, std::string> values;
    // LV1: is still there after the rejected name that contains a backslash.
    EXPECT_TRUE(ws.portValues("LV1:", values));
    // The lower-case name still removes LV1:, so names match regardless of letter case.
    EXPECT_TRUE(deletePort("lv1:"));
    EXPECT_FALSE(ws.portValues("LV1:", values));
}

// Each says why: a failure never leaves the last error at success.
TEST_P(PortEntriesTest, CallsWithoutAPortRecordFail)
{
    BYTE byte = 'x';
    DWORD written = 5;
    // Set to success before each call, so that each check proves the call itself set the error.
    SetLastError(ERROR_SUCCESS);
    // A null handle stands for a port that was never opened.
    EXPECT_FALSE(writePort(nullptr, &byte, 1, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(written, 5u) << "nothing else happens";
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(endDocPort(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(ws.spoolFiles().empty());
    // The remaining calls exist only in the narrow table, so the wide build stops here.
    if (GetParam().wide)
        return;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(
        table.pfnGetPrinterDataFromPort(nullptr, 0, nullptr, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(table.pfnSetPortTimeOuts(nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    SetLastError(ERROR_SUCCESS);
    auto initialize =
        reinterpret_cast<InitializeMonitorExFn>(GetProcAddress(module, "InitializeMonitorEx"));
    char root[] = "";
    // A null table pointer makes initialisation fail.
    EXPECT_FALSE(initialize(root, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_P(PortEntriesTest, AddingAPortAsksOnlyForThisMonitor)
{
    // Cleared so that the empty-log check below sees only this call.
    UiScriptReset();
    // A monitor name other than this monitor's is refused before any window opens.
    EXPECT_FALSE(addPort("Local Port"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(UiLogLines().empty()) << "no dialog for another monitor";

    // The monitor's name in any letter case is its own.
    UiAnswer answer;
    // The scripted answer puts LV9: into control 1010, takes a screenshot named after the build,
    // then presses OK on dialog 101.
    answer.set(1010, "LV9:");
    grab(answer, std::string("port-name-dialog-") + (GetParam().wide ? "NT" : "W95"));
    UiScriptAdd("dialog 101", answer.click(IDOK));
    // The upper-case monitor name is accepted, and the new port's values exist under LV9:
    // afterwards.
    ASSERT_TRUE(addPort("LUMASET VUZEDI"));
    std::map<std::string, std::string> values;
    EXPECT_TRUE(ws.portValues("LV9:", values));

    UiAnswer configure;
    // Chooses item 0 of control 1017, takes a screenshot of the configure dialog, then presses
    // Cancel.
    grab(configure.choose(1017, 0), std::string("configure-port-dialog-") +
                                        (GetParam().wide ? "NT" : "W95"));
    UiScriptAdd("dialog 102", configure.click(IDCANCEL));
    EXPECT_TRUE(configurePort("LV9:")) << "always TRUE";
    // 2 is IDCANCEL, so the log shows the dialog ended through the Cancel press.
    EXPECT_THAT(UiLogLines(), ::testing::Contains("dialog 102 ended 2"));
    // Both scripted answers must have been used.
    EXPECT_TRUE(UiScriptLeft().empty());
}

// Runs every test once per build; the test names end in NT or W95.
INSTANTIATE_TEST_SUITE_P(Builds, PortEntriesTest,
                         ::testing::Values(Build{"RQMMONNT.dll", true}, Build{"RQMMON95", false}),
                         [](const auto& info) { return info.param.wide ? "NT" : "W95"; });

} // namespace
