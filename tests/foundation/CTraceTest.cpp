#include "CTrace.h"

#include "ForkedChild.h"
#include "HoldPoint.h"
#include "ProcessStart.h"
#include "TempWorkspace.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A workspace with its own registry and trace.cfg; the process trace settings are read again
// from it, as the library does when it loads.
class CTraceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ws.setEnv("XN_REGISTRY", ws.path("registry").c_str());
        ws.setEnv("XNBASE", ws.dir().c_str());
    }
    void TearDown() override
    {
        CTrace::setFlags(0);
        CTrace::resetDepth();
    }

    void configure(const std::string& cfg)
    {
        ws.write("trace.cfg", cfg);
        CTrace process;
    }

    // The lines of a log without the date and time ("12/31/2026 23:59:59 ").
    std::vector<std::string> logged(const char* name)
    {
        std::vector<std::string> out;
        std::regex stamp(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d )");
        for (const std::string& line : ws.lines(name)) {
            std::smatch m;
            if (std::regex_search(line, m, stamp))
                out.push_back(m.suffix());
            else
                out.push_back("(no stamp) " + line);
        }
        return out;
    }

    // A process of its own reads the settings, as a program does when it starts, and writes the
    // errors "one" and "two"; its standard error goes to the file "errors". With a file-size
    // limit, the process runs under it as a program does.
    bool writeTwoErrorsInAProcess(rlim_t fileSizeLimit = RLIM_INFINITY)
    {
        ws.write("errors", "");
        const pid_t child = forkChild();
        if (child == 0) {
            const int fd = ::open(ws.path("errors").c_str(), O_WRONLY | O_APPEND);
            if (fd < 0 || dup2(fd, 2) < 0)
                endChild(2);
            startProcess();
            const rlimit limit{.rlim_cur = fileSizeLimit, .rlim_max = fileSizeLimit};
            if (fileSizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                endChild(3);
            CTrace process;
            CTrace("f", "TEST").writeError("one");
            CTrace("f", "TEST").writeError("two");
            endChild(0);
        }
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    TempWorkspace ws;
};

TEST_F(CTraceTest, SwitchesFromConfigLines)
{
    struct Row {
        const char* cfg;
        unsigned long flags;
    } rows[] = {
        {"enabled = yes\n", 1},
        {"enabled = no\n", 0},
        {"enabled\n", 0},
        {"log-buffers=1\n", 32},
        {"   # enabled = yes\n", 0},
        {"log-errors=T\nlog-functions = y\nlog-comments=t\n", 2 | 4 | 8},
        {"log-variables=Y\nlog-communications = 1\n", 16 | 64},
        {"enabled=yes\nenabled=no\n", 1},
        {"", 0},
    };
    for (const Row& row : rows) {
        configure(row.cfg);
        EXPECT_EQ(CTrace::flags(), row.flags) << row.cfg;
    }
}

TEST_F(CTraceTest, WithoutConfigOnlyErrorsAreWritten)
{
    configure("enabled=yes\nlog-functions=yes\nlog-trace-groups=TEST\n");
    ::remove(ws.path("trace.cfg").c_str());
    CTrace process;
    EXPECT_EQ(CTrace::flags(), 0u);
    {
        CTrace scope("void f()", "TEST");
        EXPECT_EQ(scope.isEnabled(), 0);
        scope.writeError("it failed");
        scope.writeError("");
    }
    EXPECT_FALSE(ws.exists("trace.log"));
    EXPECT_EQ(logged("error.log"), std::vector<std::string>{"TEST"
                                                            "it failed"});
}

TEST_F(CTraceTest, GroupPatternsSelectScopes)
{
    configure("enabled=1\nlog-trace-groups = LP?? DYNA\n");
    struct Row {
        const char* tag;
        int enabled;
    } rows[] = {{"LP08", 1}, {"DYNA", 1}, {"TCJO", 0}, {"LP", 0}, {nullptr, 0}};
    for (const Row& row : rows) {
        CTrace scope("f", row.tag);
        EXPECT_EQ(scope.isEnabled(), row.enabled) << (row.tag ? row.tag : "(null)");
    }
    EXPECT_EQ(CTrace::depth(), 0);

    configure("enabled=1\n"); // no group list: nothing is selected
    EXPECT_EQ(CTrace("f", "LP08").isEnabled(), 0);
    configure("enabled=no\nlog-trace-groups=LP08\n");
    EXPECT_EQ(CTrace("f", "LP08").isEnabled(), 0);
}

TEST_F(CTraceTest, EntryExitAndNestingLines)
{
    configure("enabled=y\nlog-functions=y\nlog-trace-groups=LE02\n");
    {
        CTrace outer("int f()", "LE02");
        if (outer.logs(CTrace::LOG_FUNCTIONS))
            outer.writeValue(">", "int f()");
        {
            CTrace inner("void g()", "LE02");
            CTrace third("void h()", "LE02");
            third.writeComment("three deep");
        }
    }
    std::vector<std::string> expected = {"LE02 > int f()", "LE02   three deep", "LE02   < void h()",
                                         "LE02  < void g()", "LE02 < int f()"};
    EXPECT_EQ(logged("trace.log"), expected);
    EXPECT_EQ(CTrace::depth(), 0);

    ws.write("trace.log", "");
    std::vector<std::unique_ptr<CTrace>> scopes;
    for (int i = 0; i < 25; ++i)
        scopes.push_back(std::make_unique<CTrace>("k", "LE02"));
    scopes.back()->writeComment("deep");
    EXPECT_EQ(logged("trace.log").at(0), "LE02" + std::string(20, ' ') + "deep");
    CTrace::setFlags(CTrace::flags() & ~CTrace::LOG_FUNCTIONS);
    scopes.clear();
    EXPECT_EQ(CTrace::depth(), 0);
}

TEST_F(CTraceTest, ValueLines)
{
    configure("enabled=1\nlog-trace-groups=VALU\n");
    {
        CTrace scope("v", "VALU");
        scope.writeValue("n", -1L, CTrace::DECIMAL);
        scope.writeValue("n", -1L, CTrace::HEXADECIMAL);
        scope.writeValue("u", 4294967295UL);
        scope.writeValue("u", 255UL, CTrace::HEXADECIMAL);
        scope.writeValue("i", -7);
        scope.writeValue("s", static_cast<short>(-2), CTrace::HEXADECIMAL);
        scope.writeValue("w", static_cast<unsigned short>(65535));
        scope.writeValue("text:", "abc");
        scope.writeValue("null:", static_cast<const char*>(nullptr));
    }
    std::vector<std::string> expected = {"VALU n -1",    "VALU n 0xffffffff", "VALU u 4294967295",
                                         "VALU u 0xff",  "VALU i -7",         "VALU s 0xfffffffe",
                                         "VALU w 65535", "VALU text: abc",    "VALU null: "};
    EXPECT_EQ(logged("trace.log"), expected);
}

TEST_F(CTraceTest, ErrorsReachTraceLogOnlyWithTheSwitch)
{
    configure("enabled=1\nlog-trace-groups=ERRS\n");
    CTrace("e", "ERRS").writeError("first");
    EXPECT_FALSE(ws.exists("trace.log"));
    configure("enabled=1\nlog-errors=1\nlog-trace-groups=ERRS\n");
    CTrace("e", "ERRS").writeError("second");
    CTrace("e", "OTHR").writeError("third"); // not selected: error.log only
    EXPECT_EQ(logged("trace.log"), std::vector<std::string>{"ERRS second"});
    std::vector<std::string> errors = {"ERRS first", "ERRS second", "OTHRthird"};
    EXPECT_EQ(logged("error.log"), errors);
}

TEST_F(CTraceTest, HexDump)
{
    configure("enabled=1\nlog-trace-groups=BUFS\n");
    CTrace scope("b", "BUFS");
    char data[20];
    for (int i = 0; i < 20; ++i)
        data[i] = static_cast<char>('a' + i);
    data[1] = 0x7b;
    data[2] = 0x00;
    scope.writeBuffer("twenty:", data, 20);
    std::vector<std::string> lines = ws.lines("trace.log");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[0].find("BUFS twenty:"), std::string::npos);
    EXPECT_EQ(lines[1], "-----Hex dump-------------------------------------------------------"
                        "--------");
    // Address, two blanks, 16 columns of three, three blanks, the printable bytes.
    std::string row1 = lines[2].substr(10);
    EXPECT_EQ(row1, "61 7b 00 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70    a..defghijklmnop");
    std::string row2 = lines[3].substr(10);
    EXPECT_EQ(row2, "71 72 73 74" + std::string(12 * 3, ' ') + "    qrst");
    EXPECT_EQ(lines[4], std::string(76, '-'));

    ws.write("trace.log", "");
    scope.writeBuffer("sixteen:", data, 16);
    lines = ws.lines("trace.log");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3].substr(8), std::string(2 + 16 * 3 + 3, ' '));

    ws.write("trace.log", "");
    scope.writeBuffer("none:", nullptr, 5);
    lines = ws.lines("trace.log");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "<zero-length buffer>");
}

TEST_F(CTraceTest, WorkspaceFromRegistryBeforeXnbase)
{
    TempWorkspace other;
    ws.write("registry", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvel\\Lumaset Manager\\Configuration]\n"
                         "\"Workspace Path\"=\"" +
                             other.dir() + "\"\n");
    CTrace process;
    EXPECT_EQ(std::string(CTrace::traceLogPath()), other.path("trace.log"));
    EXPECT_EQ(std::string(CTrace::errorLogPath()), other.path("error.log"));
    EXPECT_EQ(std::string(CTrace::configPath()), other.path("trace.cfg"));

    CTrace::setTraceLog(ws.path("elsewhere.log").c_str());
    EXPECT_EQ(std::string(CTrace::traceLogPath()), ws.path("elsewhere.log"));
}

// Without a configured folder the logs and "trace.cfg" lie in the user's own state folder,
// made when the first line is written; never in the root folder.
TEST_F(CTraceTest, WithoutAFolderTheUsersStateFolderServes)
{
    ws.setEnv("XNBASE", nullptr);
    const std::string home = ws.path("home"), state = ws.path("state");
    struct Row {
        const char* stateHome; // XDG_STATE_HOME; null: unset
        std::string folder;
    } rows[] = {
        {state.c_str(), state + "/lumaset/"},
        {nullptr, home + "/.local/state/lumaset/"},
        {"", home + "/.local/state/lumaset/"},
        {"relative/state", home + "/.local/state/lumaset/"}, // not absolute: ignored
    };
    ws.setEnv("HOME", home.c_str());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        std::filesystem::remove_all(home);
        std::filesystem::remove_all(state);
        ws.setEnv("XDG_STATE_HOME", row.stateHome);
        CTrace process;
        EXPECT_EQ(std::string(CTrace::errorLogPath()), row.folder + "error.log");
        EXPECT_EQ(std::string(CTrace::traceLogPath()), row.folder + "trace.log");
        EXPECT_EQ(std::string(CTrace::configPath()), row.folder + "trace.cfg");
        CTrace("f", "TEST").writeError("kept");
        std::ifstream log(row.folder + "error.log");
        std::string line;
        EXPECT_TRUE(std::getline(log, line));
        EXPECT_THAT(line, ::testing::EndsWith(" TESTkept"));
        struct stat st {
        };
        ASSERT_EQ(::stat(row.folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // trace.cfg is read from there too.
    ws.setEnv("XDG_STATE_HOME", state.c_str());
    std::filesystem::create_directories(state + "/lumaset");
    std::ofstream(state + "/lumaset/trace.cfg") << "log-buffers=1\n";
    CTrace process;
    EXPECT_EQ(CTrace::flags(), 32u);
}

// A log in the state folder stays within its bound: the newest lines in the log, the ones
// before them in one older copy; a log in a configured folder grows as written.
TEST_F(CTraceTest, LogsInTheStateFolderAreBounded)
{
    struct LimitBack {
        ~LimitBack() { CTrace::setLogLimit(CTrace::LOG_LIMIT); }
    } limitBack;
    const unsigned long limit = 1000;
    const std::string folder = ws.path("state/lumaset/");
    for (const bool configured : {false, true}) {
        SCOPED_TRACE(configured ? "configured folder" : "state folder");
        ws.setEnv("XNBASE", configured ? ws.dir().c_str() : nullptr);
        ws.setEnv("XDG_STATE_HOME", ws.path("state").c_str());
        CTrace process;
        CTrace::setLogLimit(limit);
        CTrace scope("f", "TEST");
        for (int i = 0; i < 100; ++i) {
            CTrace::setFlags(CTrace::TRACE_ENABLED | CTrace::LOG_ERRORS);
            scope.writeError(("error number " + std::to_string(i)).c_str());
        }
        const std::string log = configured ? ws.path("error.log") : folder + "error.log";
        const std::uintmax_t size = std::filesystem::file_size(log);
        if (configured) {
            EXPECT_GT(size, limit);
            EXPECT_FALSE(std::filesystem::exists(log + ".1"));
            continue;
        }
        EXPECT_LE(size, limit);
        ASSERT_TRUE(std::filesystem::exists(log + ".1"));
        EXPECT_LE(std::filesystem::file_size(log + ".1"), limit);
        // The two files hold the latest lines without a gap, the newest last.
        std::vector<std::string> lines;
        for (const std::string& file : {log + ".1", log}) {
            std::ifstream in(file);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line.substr(line.find("error number ")));
        }
        ASSERT_GE(lines.size(), 20u);
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], "error number " + std::to_string(100 - lines.size() + i));
    }
}

// A child process that writes the error text, with its standard error into a file and, when
// given, held at a point; its reaper says when it ends.
struct ErrorWriter {
    ErrorWriter(const std::string& text, const std::string& errors, HoldPoint* hold)
    {
        pid = forkChild();
        if (pid == 0) {
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd < 0 || dup2(fd, 2) < 0)
                endChild(2);
            if (hold)
                setenv("XN_HOLD_AT", hold->setting().c_str(), 1);
            CTrace("f", "TEST").writeError(text.c_str());
            endChild(0);
        }
        reaper = std::thread([this, hold] {
            waitpid(pid, &status, 0);
            if (hold)
                hold->ended();
        });
    }
    ~ErrorWriter()
    {
        if (reaper.joinable())
            reaper.join();
    }
    bool ended()
    {
        reaper.join();
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    pid_t pid = -1;
    int status = -1;
    std::thread reaper;
};

// Two processes that find the bounded log full at once: one renames it to the older copy,
// the other does not rename the new log over that copy; every line is kept, the older ones
// whole in the copy. The first is held between its check and its renaming while the second
// writes (and renames, without a lock); or the second is held after it found the log full,
// until the first has renamed it.
TEST_F(CTraceTest, TwoProcessesRotatingAtOnceKeepTheOlderCopy)
{
    struct LimitBack {
        ~LimitBack() { CTrace::setLogLimit(CTrace::LOG_LIMIT); }
    } limitBack;
    ws.setEnv("XNBASE", nullptr);
    ws.setEnv("XDG_STATE_HOME", ws.path("state").c_str());
    const std::string folder = ws.path("state/lumaset/");
    const std::string log = folder + "error.log";
    const unsigned long limit = 4096;
    for (const char* secondHold : {static_cast<const char*>(nullptr), "log.measured"}) {
        SCOPED_TRACE(secondHold ? secondHold : "second not held");
        std::filesystem::remove_all(ws.path("state"));
        std::filesystem::create_directories(folder);
        CTrace process;
        CTrace::setLogLimit(limit);
        std::string old;
        int oldLines = 0;
        while (old.size() + 20 < limit)
            old += "older line " + std::to_string(oldLines++) + "\n";
        ws.write("state/lumaset/error.log", old);

        HoldPoint firstAt("log.rotating");
        ErrorWriter first("first", ws.path("errors"), &firstAt);
        ASSERT_EQ(firstAt.reached(), "log.rotating");
        std::unique_ptr<HoldPoint> secondAt;
        if (secondHold)
            secondAt = std::make_unique<HoldPoint>(secondHold);
        ErrorWriter second("second", ws.path("errors"), secondAt.get());
        if (secondAt)
            EXPECT_EQ(secondAt->reached(), secondHold);
        else
            EXPECT_TRUE(second.ended());
        firstAt.release();
        EXPECT_TRUE(first.ended());
        if (secondAt) {
            secondAt->release();
            EXPECT_TRUE(second.ended());
        }

        std::ifstream older(log + ".1");
        int kept = 0;
        for (std::string line; std::getline(older, line) && kept < oldLines; ++kept)
            ASSERT_EQ(line, "older line " + std::to_string(kept));
        EXPECT_EQ(kept, oldLines) << "the older copy is whole";
        std::string both =
            ws.read("state/lumaset/error.log.1") + ws.read("state/lumaset/error.log");
        for (const char* text : {"TESTfirst\n", "TESTsecond\n"}) {
            EXPECT_NE(both.find(text), std::string::npos) << text;
            EXPECT_EQ(both.find(text), both.rfind(text)) << text;
        }
        EXPECT_EQ(ws.read("errors"), "");
    }
}

// A log whose name is a symbolic link is not followed, in a configured folder or in the
// user's: what it leads to stays as it was, and the lines go to standard error, the first
// saying why.
TEST_F(CTraceTest, ALogThatIsALinkIsNotFollowed)
{
    ws.setEnv("XDG_STATE_HOME", ws.path("state").c_str());
    for (const bool configured : {true, false}) {
        SCOPED_TRACE(configured ? "configured folder" : "state folder");
        ws.setEnv("XNBASE", configured ? ws.dir().c_str() : nullptr);
        const std::string folder = configured ? ws.dir() + "/" : ws.path("state/lumaset/");
        std::filesystem::create_directories(folder);
        ws.write("target", "untouched\n");
        std::filesystem::remove(folder + "error.log");
        ASSERT_EQ(::symlink(ws.path("target").c_str(), (folder + "error.log").c_str()), 0);
        EXPECT_TRUE(writeTwoErrorsInAProcess());
        EXPECT_EQ(ws.read("target"), "untouched\n");
        EXPECT_TRUE(std::filesystem::is_symlink(folder + "error.log"));
        const std::vector<std::string> said = ws.lines("errors");
        ASSERT_EQ(said.size(), 3u) << ws.read("errors");
        EXPECT_EQ(said[0], folder + "error.log is a symbolic link, which is not followed: its "
                                    "lines go to standard error instead");
        EXPECT_THAT(said[1], ::testing::EndsWith(" TESTone"));
        EXPECT_THAT(said[2], ::testing::EndsWith(" TESTtwo"));
    }
}

// A configured folder that does not exist keeps no log: the user's state folder does, and the
// first line written says so, once, naming the setting and the folder.
TEST_F(CTraceTest, AMissingWorkspaceFolderIsSaidAndLosesNothing)
{
    ws.setEnv("XDG_STATE_HOME", ws.path("state").c_str());
    const std::string missing = ws.path("missing");
    const struct {
        const char* setting;
        std::function<void()> configure;
        std::string said;
    } rows[] = {
        {"XNBASE", [&] { ws.setEnv("XNBASE", missing.c_str()); },
         "XNBASE names the folder " + missing + ", which does not exist"},
        {"Workspace Path",
         [&] {
             ws.setEnv("XNBASE", ws.dir().c_str());
             ws.write("registry", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvel\\Lumaset Manager\\"
                                  "Configuration]\n\"Workspace Path\"=\"" +
                                      missing + "\"\n");
         },
         "The registry value \"Workspace Path\" names the folder " + missing +
             ", which does not exist"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting);
        std::filesystem::remove_all(ws.path("state"));
        row.configure();
        EXPECT_TRUE(writeTwoErrorsInAProcess());
        EXPECT_EQ(ws.lines("errors"),
                  std::vector<std::string>{"foundation_CTraceTest: " + row.said +
                                           ": error.log and trace.log are kept in " +
                                           ws.path("state/lumaset/") + " instead"});
        const std::vector<std::string> kept = ws.lines("state/lumaset/error.log");
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_THAT(kept[0], ::testing::EndsWith(" TESTone"));
        EXPECT_THAT(kept[1], ::testing::EndsWith(" TESTtwo"));
        EXPECT_FALSE(std::filesystem::exists(missing)) << "no folder is made where none was";
    }
}

// A log that cannot grow (the process's file-size limit) is said once, with the system's
// reason; the program goes on, and the log stays as it was.
TEST_F(CTraceTest, ALogThatCannotGrowIsSaidOnce)
{
    const std::string full(8192, 'x');
    ws.write("error.log", full);
    EXPECT_TRUE(writeTwoErrorsInAProcess(4096));
    EXPECT_EQ(ws.lines("errors"),
              std::vector<std::string>{ws.dir() + "/error.log cannot be written (File too "
                                                  "large): lines meant for it are lost"});
    EXPECT_TRUE(ws.read("error.log") == full);
}

TEST_F(CTraceTest, CopiesCloseLikeScopes)
{
    configure("enabled=1\nlog-trace-groups=COPY\n");
    {
        CTrace a("a", "COPY");
        CTrace b(a);
        EXPECT_EQ(CTrace::depth(), 2);
        CTrace c("c", "NONE");
        c = a;
        EXPECT_EQ(CTrace::depth(), 3);
        c = CTrace("d", "NONE");
        EXPECT_EQ(CTrace::depth(), 2);
    }
    EXPECT_EQ(CTrace::depth(), 0);
}

} // namespace
