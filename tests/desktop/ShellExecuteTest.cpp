#include "ShellExecute.h"

#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace
{

std::intptr_t code(HINSTANCE result)
{
    return reinterpret_cast<std::intptr_t>(result);
}

// The started program runs on its own: wait for what it writes, seconds on a loaded machine.
std::string waitForLine(const TempWorkspace& ws, const std::string& name)
{
    for (int i = 0; i < 3000; ++i) {
        std::string text = ws.read(name);
        if (!text.empty() && text.back() == '\n')
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

TEST(ShellExecuteTest, StartsAProgramDetachedWithItsShowCommand)
{
    TempWorkspace ws;
    ws.setEnv("XN_LUKHELPER_LOG", ws.path("ran").c_str());
    std::string windowsName = XN_BINARY_DIR "/lukhelper.exe";
    for (char& c : windowsName) {
        if (c == '/')
            c = '\\';
    }
    EXPECT_GT(code(ShellExecute(nullptr, "open", windowsName.c_str(), "one two", nullptr, SW_HIDE)),
              32);
    EXPECT_EQ(waitForLine(ws, "ran"), "lukhelper ran show=0 arguments=2 one two\n");

    ws.write("ran", "");
    EXPECT_GT(code(ShellExecute(nullptr, nullptr, XN_BINARY_DIR "/lukhelper", nullptr,
                                ws.dir().c_str(), SW_SHOWNORMAL)),
              32);
    EXPECT_EQ(waitForLine(ws, "ran"), "lukhelper ran show=1 arguments=0\n");
}

TEST(ShellExecuteTest, FailuresAreReportedAsShellErrors)
{
    TempWorkspace ws;
    ws.write("notaprogram", "just text");
    EXPECT_EQ(code(ShellExecute(nullptr, "open", ws.path("missing.exe").c_str(), nullptr, nullptr,
                                SW_HIDE)),
              SE_ERR_FNF);
    EXPECT_EQ(code(ShellExecute(nullptr, "open", ws.path("notaprogram").c_str(), nullptr, nullptr,
                                SW_HIDE)),
              SE_ERR_ACCESSDENIED);
    EXPECT_EQ(
        code(ShellExecute(nullptr, "print", XN_BINARY_DIR "/lukhelper", nullptr, nullptr, SW_HIDE)),
        SE_ERR_NOASSOC);
    EXPECT_EQ(code(ShellExecute(nullptr, "open", "", nullptr, nullptr, SW_HIDE)), SE_ERR_FNF);
}

} // namespace
