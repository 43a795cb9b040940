#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

// Each build of the client library must load by name into a process that links nothing of the
// system, as a Java VM or a print host loads it, with its dependencies found next to it.
TEST(LibraryLoad, EachBuildOpensByNameInAFreshProcess)
{
    for (const char* name : {"libxnclntif.so", "libluzeph.so"}) {
        std::string cmd = std::string(XN_BINARY_DIR "/xnload ") + XN_BINARY_DIR "/" + name;
        int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << name;
    }
}

TEST(LibraryLoad, MissingLibraryIsReported)
{
    int status = std::system(XN_BINARY_DIR "/xnload " XN_BINARY_DIR "/libnosuch.so 2>/dev/null");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}
