#include "TestProcessGuard.h"

#include "ForkedChild.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// How long what the tests left behind has to end on SIGTERM before it is killed.
constexpr auto terminationGrace = std::chrono::seconds(3);

// Ends this process the way the process it waited for ended: the same exit code (through
// endChild, so that a coverage build counts what the guard ran), or the same signal (without a
// second core file), so that ctest reports a crash as a crash.
[[noreturn]] void endAs(int status)
{
    if (WIFEXITED(status))
        endChild(WEXITSTATUS(status));
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    kill(getpid(), signal);
    _exit(128 + signal);
}

// The guard's children now: the tests' process and whatever was left to it. False when the
// kernel does not list them.
bool listChildren(std::vector<pid_t>& children)
{
    const std::string self = std::to_string(getpid());
    std::ifstream list("/proc/" + self + "/task/" + self + "/children");
    if (!list)
        return false;
    children.clear();
    for (pid_t child; list >> child;)
        children.push_back(child);
    return true;
}

std::string commandName(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return std::to_string(pid) + " " + (name.empty() ? "?" : name);
}

// Reaps what has ended; true once no child is left. Sets testsStatus when the tests' process
// is among them.
bool reap(pid_t tests, int& testsStatus, bool& testsEnded)
{
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended == tests) {
            testsStatus = status;
            testsEnded = true;
        }
        if (ended > 0)
            continue;
        return ended < 0 && errno == ECHILD;
    }
}

void waitForChildSignal(const sigset_t& childEnded, long milliseconds)
{
    const timespec wait{0, milliseconds * 1000000};
    sigtimedwait(&childEnded, nullptr, &wait);
}

// Ends every child of the guard and what comes to it as they end, and reaps them all. Names
// on standard error what the tests left running.
void endAll(pid_t tests, int& testsStatus, bool& testsEnded)
{
    sigset_t childEnded;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    std::map<pid_t, Clock::time_point> told;
    std::vector<std::string> leftBehind;
    std::vector<pid_t> children;
    while (!reap(tests, testsStatus, testsEnded)) {
        if (!listChildren(children)) {
            std::fprintf(stderr,
                         "test support: the processes the tests left running cannot be listed "
                         "(%s), so they were not ended\n",
                         std::strerror(errno));
            return;
        }
        const Clock::time_point now = Clock::now();
        for (const pid_t child : children) {
            const auto seen = told.find(child);
            if (seen == told.end()) {
                if (child != tests)
                    leftBehind.push_back(commandName(child));
                kill(child, SIGTERM);
                kill(child, SIGCONT); // a stopped process would not see SIGTERM
                told.emplace(child, now);
            } else if (now - seen->second > terminationGrace) {
                kill(child, SIGKILL);
            }
        }
        waitForChildSignal(childEnded, 20);
    }
    if (!leftBehind.empty()) {
        std::string names;
        for (const std::string& name : leftBehind)
            names += (names.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "test support: ended what the tests left running: %s\n",
                     names.c_str());
    }
}

// The guard: waits for the tests' process, reaping whatever else comes to it meanwhile, until
// the tests end or the program's own process does (SIGTERM, its death signal); then ends what
// is left and ends as the tests did.
[[noreturn]] void guard(pid_t tests, const sigset_t& watched)
{
    // Ctrl-C and its kind reach the tests as well; the guard outlives them to clean up.
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    int testsStatus = 0;
    bool testsEnded = false;
    for (;;) {
        const timespec wait{1, 0};
        const int received = sigtimedwait(&watched, nullptr, &wait);
        reap(tests, testsStatus, testsEnded);
        if (testsEnded)
            break;
        if (received == SIGTERM || received == SIGHUP) {
            kill(tests, SIGKILL);
            break;
        }
    }
    endAll(tests, testsStatus, testsEnded);
    endAs(testsEnded ? testsStatus : SIGKILL); // a status of SIGKILL reads as killed by it
}

void warnUnguarded(const char* what)
{
    std::fprintf(stderr,
                 "test support: %s failed (%s); the tests run unguarded, and what they start "
                 "may outlive them\n",
                 what, std::strerror(errno));
}

// A debugger that started the program follows the process it started: the tests stay there.
bool underDebugger()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("TracerPid:", 0) == 0)
            return line.find_first_not_of("0 \t", 10) != std::string::npos;
    }
    return false;
}

} // namespace

void runTestsGuarded()
{
    if (underDebugger())
        return;
    std::fflush(nullptr);
    const pid_t program = getpid();
    const pid_t guardPid = fork();
    if (guardPid < 0) {
        warnUnguarded("starting the guard");
        return;
    }
    if (guardPid > 0) {
        // The program's own process: passes on how the guard, and so the tests, ended.
        int status = 0;
        while (waitpid(guardPid, &status, 0) < 0) {
            if (errno != EINTR)
                _exit(1);
        }
        endAs(status);
    }

    // The guard. Its signals are taken by sigtimedwait, so they wait blocked until it looks.
    sigset_t watched, before;
    sigemptyset(&watched);
    for (const int signal : {SIGCHLD, SIGTERM, SIGHUP})
        sigaddset(&watched, signal);
    sigprocmask(SIG_BLOCK, &watched, &before);
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        warnUnguarded("prctl");
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    if (getppid() != program)
        _exit(1); // the program ended before its guard started; nothing has run
    const pid_t guardian = getpid();
    const pid_t tests = fork();
    if (tests < 0) {
        warnUnguarded("starting the tests' process");
        prctl(PR_SET_PDEATHSIG, 0);
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    if (tests > 0)
        guard(tests, watched);

    // The tests' process: the guard's signals as they were, and ended when the guard is.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != guardian)
        _exit(1);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}
