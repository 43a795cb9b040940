/*
 * Tests a ShellExecute that starts a program detached and reports the outcome as a number in an
 * HINSTANCE. A value above 32 means the program started, and SE_ERR_ codes mean it did not. The
 * started programs write a file in a TempWorkspace once they run. The tests poll that file,
 * because ShellExecute returns before the program has written anything. The signal test checks the
 * mask the child begins with, and the failure test checks each error code.
 */
#include "ShellExecute.h"

#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace
{

// ShellExecute reports through a handle type; as an integer the result can be compared with 32 and
// with the SE_ERR_ constants.
std::intptr_t code(HINSTANCE result)
{
    return reinterpret_cast<std::intptr_t>(result);
}

// The started program runs on its own: wait for what it writes, seconds on a loaded machine.
std::string waitForLine(const TempWorkspace& ws, const std::string& name)
{
    // 3000 polls of 10 ms bound the wait to about 30 seconds. A line counts only once its closing
    // newline has arrived, so a half-written file is not taken for the answer.
    for (int i = 0; i < 3000; ++i) {
        std::string text = ws.read(name);
        if (!text.empty() && text.back() == '\n')
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On timeout the empty string makes the caller's EXPECT_EQ fail instead of hanging the test.
    return "";
}

TEST(ShellExecuteTest, StartsAProgramDetachedWithItsShowCommand)
{
    TempWorkspace ws;
    ws.setEnv("XN_LUKHELPER_LOG", ws.path("ran").c_str());
    // With backslashes and ".exe" the name is Windows-style, and the test expects it to start the
    // same built program that the plain path starts below.
    std::string windowsName = XN_BINARY_DIR "/lukhelper.exe";
    for (char& c : windowsName) {
        if (c == '/')
            c = '\\';
    }
    // The two words "one two" arrive as two arguments, and SW_HIDE is recorded as show=0.
    EXPECT_GT(code(ShellExecute(nullptr, "open", windowsName.c_str(), "one two", nullptr, SW_HIDE)),
              32);
    EXPECT_EQ(waitForLine(ws, "ran"), "lukhelper ran show=0 arguments=2 one two\n");

    // Emptying the file makes waitForLine wait for the second run's line rather than return the
    // first one at once.
    ws.write("ran", "");
    // There is a null verb, no parameters and a working directory. SW_SHOWNORMAL is recorded as
    // show=1, and no parameters as arguments=0.
    EXPECT_GT(code(ShellExecute(nullptr, nullptr, XN_BINARY_DIR "/lukhelper", nullptr,
                                ws.dir().c_str(), SW_SHOWNORMAL)),
              32);
    EXPECT_EQ(waitForLine(ws, "ran"), "lukhelper ran show=1 arguments=0\n");
}

// A program that blocks signals while it works (the spooler blocks its stop signals on every
// thread) starts a program that takes them: the started one begins with none blocked.
TEST(ShellExecuteTest, AStartedProgramBeginsWithNoSignalBlocked)
{
    TempWorkspace ws;
    // Not a shell script: a shell clears its mask as it starts.
    ws.write("viewer", "#!/usr/bin/env python3\nimport os\n"
                       "line = [l for l in open('/proc/self/status') if l.startswith('SigBlk:')]\n"
                       "open('" + ws.path("blocked.part") + "', 'w').write(line[0])\n"
                       "os.rename('" + ws.path("blocked.part") + "', '" + ws.path("blocked") +
                           "')\n");
    // The script is started directly through its #! line, so it must be executable.
    ASSERT_EQ(::chmod(ws.path("viewer").c_str(), 0755), 0);
    sigset_t stops, before;
    sigemptyset(&stops);
    for (const int stop : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&stops, stop);
    // The mask is changed on this thread only, and the old mask is kept in before.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stops, &before), 0);
    const std::intptr_t started =
        code(ShellExecute(nullptr, "open", ws.path("viewer").c_str(), nullptr, nullptr, SW_HIDE));
    // The mask is restored at once so later tests on this thread do not run with the stop signals
    // blocked. The child's mask was already set at its start.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_GT(started, 32);
    // The script writes to blocked.part and renames it, so "blocked" only exists once its line is
    // whole.
    for (int i = 0; i < 3000 && !ws.exists("blocked"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A SigBlk mask of all zeros in /proc/self/status means no signal was blocked in the child.
    EXPECT_EQ(ws.read("blocked"), "SigBlk:\t0000000000000000\n");
}

TEST(ShellExecuteTest, FailuresAreReportedAsShellErrors)
{
    TempWorkspace ws;
    ws.write("notaprogram", "just text");
    EXPECT_EQ(code(ShellExecute(nullptr, "open", ws.path("missing.exe").c_str(), nullptr, nullptr,
                                SW_HIDE)),
              SE_ERR_FNF);
    // The file exists but is plain text without the execute bit, which is reported as access
    // denied rather than not found.
    EXPECT_EQ(code(ShellExecute(nullptr, "open", ws.path("notaprogram").c_str(), nullptr, nullptr,
                                SW_HIDE)),
              SE_ERR_ACCESSDENIED);
    // "print" is not a verb a program can be started with, so this gives SE_ERR_NOASSOC even
    // though the file is runnable.
    EXPECT_EQ(
        code(ShellExecute(nullptr, "print", XN_BINARY_DIR "/lukhelper", nullptr, nullptr, SW_HIDE)),
        SE_ERR_NOASSOC);
    // An empty file name is reported like a missing file.
    EXPECT_EQ(code(ShellExecute(nullptr, "open", "", nullptr, nullptr, SW_HIDE)), SE_ERR_FNF);
}

} // namespace
