#include "WindowTitles.h"

#include "TempWorkspace.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

namespace
{

class WindowTitlesTest : public ::testing::Test
{
protected:
    void SetUp() override { ws.setEnv("XN_WINDOW_TITLES", ws.path("titles").c_str()); }
    TempWorkspace ws;
};

TEST_F(WindowTitlesTest, TitlesOfThisProcessComeAndGo)
{
    int a = 0, b = 0;
    EXPECT_FALSE(FindTopLevelWindow("Lumaset Manager Message"));
    RegisterWindowTitle(&a, "Lumaset Manager Message");
    RegisterWindowTitle(&b, "RQM Message");
    EXPECT_TRUE(FindTopLevelWindow("Lumaset Manager Message"));
    EXPECT_TRUE(FindTopLevelWindow("RQM Message"));
    EXPECT_FALSE(FindTopLevelWindow("Lumaset Manager"));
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
    if (child == 0) {
        static int window;
        RegisterWindowTitle(&window, "Held by another process");
        char done = 1;
        if (write(ready[1], &done, 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    EXPECT_TRUE(FindTopLevelWindow("Held by another process"));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(FindTopLevelWindow("Held by another process"));
    close(ready[0]);
    close(ready[1]);
}

TEST_F(WindowTitlesTest, TrackedWidgetsRegisterTheirTitles)
{
    static int argc = 1;
    static char name[] = "WindowTitlesTest";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TrackTopLevelWindows();
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle("Top window");
    EXPECT_TRUE(FindTopLevelWindow("Top window")) << "hidden windows count";
    auto* inner = new QWidget(window.get());
    inner->setWindowTitle("Inner widget");
    inner->show();
    EXPECT_FALSE(FindTopLevelWindow("Inner widget"));
    window->show();
    window->setWindowTitle("Renamed window");
    EXPECT_FALSE(FindTopLevelWindow("Top window"));
    EXPECT_TRUE(FindTopLevelWindow("Renamed window"));
    window.reset();
    EXPECT_FALSE(FindTopLevelWindow("Renamed window"));
}

} // namespace
