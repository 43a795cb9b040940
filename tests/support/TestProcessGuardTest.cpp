// A test program that starts a display, a simulator and a helper that leaves a process of its
// own session behind, then fails, crashes or is killed the way a time-out kills it: nothing it
// started is running afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SimulatorProcess.h"
#include "TempWorkspace.h"

extern char** environ;

namespace
{

// The program's run as a child: its pid, its output in outputPath; -1 when it cannot start.
pid_t spawnProgram(const std::vector<std::string>& command, const std::string& outputPath)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

bool running(pid_t pid)
{
    return kill(pid, 0) == 0 || errno != ESRCH;
}

std::map<std::string, pid_t> readPids(const std::string& path)
{
    std::map<std::string, pid_t> pids;
    std::ifstream file(path);
    std::string name;
    for (pid_t pid; file >> name >> pid;)
        pids[name] = pid;
    return pids;
}

// What the program started, as the scenario's run records them.
const char* const started[] = {"display", "simulator", "detached", "tests", "guard"};

} // namespace

// The scenario, run only as a child of the test below: starts what a test starts, records the
// pids in XN_GUARD_PIDS, and ends as XN_GUARD_SCENARIO says.
TEST(TestProcessGuardScenario, DISABLED_StartsProgramsAndEnds)
{
    const char* scenario = std::getenv("XN_GUARD_SCENARIO");
    const char* pidsPath = std::getenv("XN_GUARD_PIDS");
    ASSERT_TRUE(scenario && pidsPath) << "run only by TestProcessGuardTest";
    const std::string folder = std::string(pidsPath) + ".d";
    // A display that no object of the test ends, as a test that fails before its end leaves it.
    const pid_t display = spawnProgram({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen",
                                        "0", "320x200x24"},
                                       folder + "-xvfb.out");
    ASSERT_GT(display, 0) << "Xvfb (package xvfb) is needed";
    // A simulator whose object is never destroyed.
    auto* simulator = new SimulatorProcess;
    ASSERT_TRUE(simulator->start());
    // A helper script that leaves a process of a session of its own behind.
    const pid_t helper =
        spawnProgram({"sh", "-c", "setsid sleep 600 </dev/null >/dev/null 2>&1 & echo $!"},
                     folder + "-helper.out");
    ASSERT_GT(helper, 0);
    int status = 0;
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    std::ifstream helperOut(folder + "-helper.out");
    pid_t detached = -1;
    helperOut >> detached;
    ASSERT_GT(detached, 0);
    // The display counts once it named itself.
    std::string number;
    for (int i = 0; i < 1200 && number.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream out(folder + "-xvfb.out");
        std::getline(out, number);
    }
    ASSERT_FALSE(number.empty()) << "the display did not start within a minute";
    {
        std::ofstream pids(std::string(pidsPath) + ".new");
        pids << "display " << display << "\nsimulator " << simulator->processId()
             << "\ndetached " << detached << "\ntests " << getpid() << "\nguard " << getppid()
             << "\n";
    }
    std::rename((std::string(pidsPath) + ".new").c_str(), pidsPath);
    // Ends only once the test has seen it all running.
    const std::string how = scenario;
    if (how != "killed") {
        std::ifstream go(std::string(pidsPath) + ".go");
        std::string word;
        go >> word;
    }

    if (how == "crashes") {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        std::abort();
    }
    if (how == "killed") {
        for (;;)
            pause(); // until the test kills the program
    }
    FAIL() << "failed as planned";
}

TEST(TestProcessGuardTest, NothingAProgramStartedOutlivesItsFailureCrashOrKill)
{
    const struct {
        const char* scenario;
        int exitCode;   // -1: ended by signal
        int signal;
    } rows[] = {
        {"fails", 1, 0},
        {"crashes", -1, SIGABRT},
        // As ctest's time-out ends a test: SIGKILL to the program's own process only.
        {"killed", -1, SIGKILL},
    };
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        TempWorkspace ws;
        ws.setEnv("XN_GUARD_SCENARIO", row.scenario);
        ws.setEnv("XN_GUARD_PIDS", ws.path("pids").c_str());
        ASSERT_EQ(mkfifo(ws.path("pids.go").c_str(), 0600), 0);
        const pid_t program = spawnProgram({self, "--gtest_also_run_disabled_tests",
                                            "--gtest_filter=TestProcessGuardScenario.*"},
                                           ws.path("program.out"));
        ASSERT_GT(program, 0);
        // The pids come once all is running; a failure before that ends the program.
        int status = 0;
        bool ended = false;
        const auto startLimit = std::chrono::seconds(120);
        const auto deadline = std::chrono::steady_clock::now() + startLimit;
        while (!ws.exists("pids") && !ended && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ended = waitpid(program, &status, WNOHANG) == program;
        }
        if (!ws.exists("pids")) {
            if (!ended) {
                kill(program, SIGKILL);
                waitpid(program, &status, 0);
            }
            FAIL() << "the program did not start its processes within 120 s:\n"
                   << ws.read("program.out");
        }
        const std::map<std::string, pid_t> pids = readPids(ws.path("pids"));
        for (const char* name : started) {
            ASSERT_TRUE(pids.count(name)) << name;
            EXPECT_TRUE(running(pids.at(name))) << name << " runs while the program does";
        }
        if (row.signal == SIGKILL) {
            kill(program, SIGKILL);
        } else {
            std::ofstream go(ws.path("pids.go"));
            go << "go\n";
        }
        if (!ended) {
            ASSERT_EQ(waitpid(program, &status, 0), program);
        }
        if (row.exitCode >= 0) {
            ASSERT_TRUE(WIFEXITED(status)) << status << ws.read("program.out");
            EXPECT_EQ(WEXITSTATUS(status), row.exitCode) << ws.read("program.out");
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << status << ws.read("program.out");
            EXPECT_EQ(WTERMSIG(status), row.signal) << ws.read("program.out");
        }
        if (row.signal != SIGKILL) {
            // The program's process ends only after its guard has ended everything.
            for (const char* name : started)
                EXPECT_FALSE(running(pids.at(name))) << name << " outlived the program";
            // And names what it ended (the simulator may have ended first, on its own death
            // signal).
            const std::string out = ws.read("program.out");
            const std::string said = "test support: ended what the tests left running: ";
            const size_t line = out.find(said);
            ASSERT_NE(line, std::string::npos) << out;
            const std::string names = out.substr(line, out.find('\n', line) - line);
            for (const auto& [name, command] :
                 {std::pair{"display", "Xvfb"}, {"detached", "sleep"}})
                EXPECT_NE(names.find(std::to_string(pids.at(name)) + " " + command),
                          std::string::npos)
                    << names;
        } else {
            // Killed, the program's process cannot wait: its guard ends the rest after it,
            // within its grace time (3 s) and a margin for a loaded machine.
            const auto limit = std::chrono::seconds(30);
            const auto until = std::chrono::steady_clock::now() + limit;
            for (const char* name : started) {
                while (running(pids.at(name)) && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                EXPECT_FALSE(running(pids.at(name)))
                    << name << " still runs 30 s after the program was killed";
            }
        }
    }
}
