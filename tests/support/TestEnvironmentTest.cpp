// A test binary started by hand, not by CTest, keeps what it writes in the build tree too: its
// error log never lands in the user's own state folder.
#include "CTrace.h"
#include "ProgramRun.h"
#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{

// Run by the test below in a child of its own: writes one error line through the library.
TEST(TestEnvironment, WriterChild)
{
    if (!std::getenv("XN_TEST_ENVIRONMENT_CHILD"))
        GTEST_SKIP() << "run by StartedByHandItWritesNothingOfTheUsers";
    CTrace trace("TestEnvironment", "TENV");
    trace.writeError("a test's error line, value=", 1);
}

TEST(TestEnvironment, StartedByHandItWritesNothingOfTheUsers)
{
    TempWorkspace ws;
    std::filesystem::create_directory(ws.path("home"));
    ProgramRun run;
    run.path = XN_BINARY_DIR "/support_TestEnvironmentTest";
    run.args = {"--gtest_filter=TestEnvironment.WriterChild"};
    // The environment of a developer's shell: none of the suite's settings.
    run.environment = {{"HOME", ws.path("home")},         {"XDG_STATE_HOME", std::nullopt},
                       {"XN_REGISTRY", std::nullopt},     {"XNBASE", std::nullopt},
                       {"XDG_CONFIG_HOME", std::nullopt}, {"XN_TEST_ENVIRONMENT_CHILD", "1"}};
    const ProgramResult result = run.run();
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(std::filesystem::is_empty(ws.path("home")))
        << "the user's own folder was written: " << ws.path("home");
}

} // namespace
