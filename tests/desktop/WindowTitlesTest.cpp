/*
 * Checks that titles registered against a key address are found by FindTopLevelWindow, through the
 * path in the temporary workspace that XN_WINDOW_TITLES names. The first test covers one process:
 * a title is found only while its key holds it, registering a key again replaces its title, and
 * unregistering removes it. The second forks a child that registers and then waits, and shows that
 * its title counts only while the child is alive. The third turns on TrackTopLevelWindows and
 * opens a real dialog, which must register its title while shown, follow a rename and drop the
 * title once closed.
 */
#include "WindowTitles.h"

#include "Desktop.h"
#include "Library.h"
#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

class WindowTitlesTest : public ::testing::Test
{
protected:
    // Each test gets a new workspace, so titles from other tests or runs cannot be found.
    void SetUp() override { ws.setEnv("XN_WINDOW_TITLES", ws.path("titles").c_str()); }
    TempWorkspace ws;
};

TEST_F(WindowTitlesTest, TitlesOfThisProcessComeAndGo)
{
    // Only the addresses of a and b matter, as the keys under which titles are held.
    int a = 0, b = 0;
    EXPECT_FALSE(FindTopLevelWindow("Lumaset Manager Message"));
    RegisterWindowTitle(&a, "Lumaset Manager Message");
    RegisterWindowTitle(&b, "RQM Message");
    EXPECT_TRUE(FindTopLevelWindow("Lumaset Manager Message"));
    EXPECT_TRUE(FindTopLevelWindow("RQM Message"));
    // Lookup matches the whole title; a prefix of a registered title is not found.
    EXPECT_FALSE(FindTopLevelWindow("Lumaset Manager"));
    // Registering under a key that already has a title replaces that title instead of adding a
    // second one.
    RegisterWindowTitle(&a, "Renamed");
    EXPECT_FALSE(FindTopLevelWindow("Lumaset Manager Message"));
    EXPECT_TRUE(FindTopLevelWindow("Renamed"));
    UnregisterWindowTitle(&a);
    UnregisterWindowTitle(&b);
    EXPECT_FALSE(FindTopLevelWindow("Renamed"));
    EXPECT_FALSE(FindTopLevelWindow("RQM Message"));
}

// Another process's window counts while that process lives, not after.
TEST_F(WindowTitlesTest, OtherProcessesCountWhileTheyLive)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child writes one byte on the pipe once its title is registered, and the parent's
    // blocking read waits for it, so the first check cannot run too early.
    if (child == 0) {
        static int window;
        RegisterWindowTitle(&window, "Held by another process");
        char done = 1;
        if (write(ready[1], &done, 1) != 1)
            _exit(1);
        // The child never unregisters its title and stays paused until it is killed, so the later
        // miss can only come from the dead process no longer counting.
        pause();
        _exit(0);
    }
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    EXPECT_TRUE(FindTopLevelWindow("Held by another process"));
    kill(child, SIGKILL);
    // Reaping the child first makes sure it is gone before the final lookup.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(FindTopLevelWindow("Held by another process"));
    close(ready[0]);
    close(ready[1]);
}

// The layer's windows register their titles once tracking is on, until they go.
TEST_F(WindowTitlesTest, TrackedWindowsRegisterTheirTitles)
{
    // The library's resources supply the template for dialog 100; AfxSetResourceHandle makes
    // CDialog(100) load it from there.
    HMODULE module = LoadLibrary("xntestlib.dll");
    ASSERT_NE(module, nullptr);
    AfxSetResourceHandle(module);
    UiRun([] { TrackTopLevelWindows(); });
    UiScriptReset();
    bool whileShown = false, renamed = false;
    // The scripted answer runs while the dialog is shown: it checks that the dialog's own title is
    // found, renames the dialog, checks that only the new title is found, then closes it with
    // Cancel.
    UiScriptAdd("dialog 100", UiAnswer()
                                  .call([&](CWnd& dialog) {
                                      whileShown = FindTopLevelWindow("Layer test");
                                      dialog.SetWindowText("Renamed test");
                                      renamed = FindTopLevelWindow("Renamed test") &&
                                                !FindTopLevelWindow("Layer test");
                                  })
                                  .click(IDCANCEL));
    {
        // The inner scope destroys the dialog object before the checks that follow.
        CDialog dialog(100);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_TRUE(whileShown);
    EXPECT_TRUE(renamed);
    EXPECT_FALSE(FindTopLevelWindow("Layer test"));
    EXPECT_FALSE(FindTopLevelWindow("Renamed test"));
    // An empty list of unanswered scripts shows that the dialog script was actually used.
    EXPECT_TRUE(UiUnanswered().empty());
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module);
}

} // namespace
