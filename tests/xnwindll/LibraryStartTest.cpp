#include "CTrace.h"
#include "FaultHooks.h"
#include "TempWorkspace.h"
#include "WinSock.h"
#include "xnexport.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

bool hasLine(const std::vector<std::string>& lines, const std::string& tail)
{
    for (const std::string& line : lines) {
        if (line.size() >= tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    }
    return false;
}

// The library's start and end as traced by a process that loads it with tracing on: the
// child is started afresh, so the library reads this workspace's trace.cfg when it loads.
TEST(LibraryStartTest, AttachAndDetachAreTraced)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* inherited = std::getenv("XN_START_TEST_DIR");
    std::unique_ptr<TempWorkspace> ws;
    if (!inherited) {
        ws = std::make_unique<TempWorkspace>();
        ws->write("trace.cfg", "enabled=yes\nlog-functions=yes\nlog-comments=yes\n"
                               "log-variables=yes\nlog-trace-groups=LE02\n");
        ws->setEnv("XN_START_TEST_DIR", ws->dir().c_str());
        ws->setEnv("XNBASE", ws->dir().c_str());
        ws->setEnv("XN_REGISTRY", ws->path("registry").c_str());
    }
    EXPECT_EXIT(
        {
            bool ok = libraryStartError() == 0 && libraryModule() != nullptr;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    if (!ws)
        return;
    std::vector<std::string> lines = ws->lines("trace.log");
    for (const char* tail :
         {"LE02 > DllMain()", "LE02 return TRUE", "LE02 DLL_PROCESS_DETACH",
          "LE02 Unloading WinSock", "LE02 WinSock is cleanup complete", "LE02 < DllMain()"})
        EXPECT_TRUE(hasLine(lines, tail)) << tail;
    bool attach = false;
    for (const std::string& line : lines)
        attach = attach || line.find("LE02 DLL_PROCESS_ATTACH hInstDll: 0x") != std::string::npos;
    EXPECT_TRUE(attach);
    EXPECT_FALSE(ws->exists("error.log"));
}

// A library that cannot start Windows Sockets stays loaded (Linux cannot refuse) but keeps the
// cause, and says why in error.log.
TEST(LibraryStartTest, FailedSocketsStartIsRecorded)
{
    TempWorkspace ws;
    ws.setEnv("XNBASE", ws.dir().c_str());
    ws.setEnv("XN_REGISTRY", ws.path("registry").c_str());
    EXPECT_EXIT(
        {
            CTrace process; // this workspace's logs
            PlatformFailNext("winsock.startup", WSASYSNOTREADY);
            void* luzeph = dlopen(XN_BINARY_DIR "/libluzeph.so", RTLD_NOW | RTLD_LOCAL);
            auto startError = reinterpret_cast<int (*)()>(
                luzeph ? dlsym(luzeph, "_Z17libraryStartErrorv") : nullptr);
            std::exit(startError && startError() == WSASYSNOTREADY ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(hasLine(ws.lines("error.log"), "WSAStartup: Not ready"));
}

} // namespace

// The first socket of a library whose start failed at load is refused, not made: on Windows
// such a library would not be loaded at all. Each build runs in a fresh host process.
TEST(LibraryStartTest, FailedStartRefusesTheFirstSocket)
{
    TempWorkspace ws;
    ws.setEnv("XNBASE", ws.dir().c_str());
    ws.setEnv("XN_REGISTRY", ws.path("registry").c_str());
    const struct {
        const char* option;
        const char* answer;
    } cases[] = {{"", "0\n"}, {"-s ", "-1\n"}};
    for (const char* name : {"libxnclntif.so", "libluzeph.so"}) {
        for (const auto& c : cases) {
            // luzeph carries the desktop layer: like the print host's children, it runs without
            // the leak checker, whose thread tracer crashes at the exit of such a process.
            const std::string checker =
                std::strcmp(name, "libluzeph.so") == 0 ? "ASAN_OPTIONS=detect_leaks=0 " : "";
            std::string cmd = checker + XN_BINARY_DIR "/xnload " + c.option +
                              XN_BINARY_DIR "/" + name + " _ZN9TCPSocket16initWIN32SocketsEv";
            std::FILE* out = popen(cmd.c_str(), "r");
            ASSERT_NE(out, nullptr);
            char answer[32] = "";
            std::fgets(answer, sizeof answer, out);
            EXPECT_EQ(pclose(out), 0) << cmd;
            EXPECT_STREQ(answer, c.answer) << cmd;
        }
    }
    EXPECT_TRUE(hasLine(ws.lines("error.log"), "WSAStartup error:10091"));
}
