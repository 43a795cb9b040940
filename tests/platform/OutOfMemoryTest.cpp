#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ForkedChild.h"
#include "SimulatorProcess.h"
#include "TempWorkspace.h"

namespace
{

struct Outcome {
    int exitCode = -1; // -1 when ended by a signal
    int signal = 0;
    std::string out, err;
};

// Runs a program of the build under an address-space limit of `kib` KiB (none for 0), with the
// same layout every time, so that each limit ends the same way.
Outcome runLimited(const TempWorkspace& scratch, const std::vector<std::string>& args, long kib)
{
    const std::string out = scratch.path("out"), err = scratch.path("err");
    const std::string path = std::string(XN_BINARY_DIR) + "/" + args[0];
    const pid_t child = forkChild();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        personality(ADDR_NO_RANDOMIZE);
        const rlimit limit{static_cast<rlim_t>(kib) * 1024, static_cast<rlim_t>(kib) * 1024};
        if (kib > 0)
            setrlimit(RLIMIT_AS, &limit);
        execv(path.c_str(), argv.data());
        _exit(126);
    }
    Outcome outcome;
    int status = 0;
    // A safety time-out of a minute: a program that hangs fails the test instead of holding it.
    for (int waits = 0; waits < 30000 && waitpid(child, &status, WNOHANG) != child; ++waits)
        usleep(2000);
    if (kill(child, 0) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    else
        outcome.signal = WTERMSIG(status);
    outcome.out = scratch.read("out");
    outcome.err = scratch.read("err");
    return outcome;
}

// The dynamic loader's own end, before any code of the system runs.
bool endedInTheLoader(const Outcome& o)
{
    return (o.exitCode == 127 &&
            (o.err.find("error while loading shared libraries") != std::string::npos ||
             o.err == "out of memory\n")) ||
           (o.signal == SIGSEGV && o.out.empty() && o.err.empty());
}

} // namespace

// From an address-space limit too small to start to one that is enough, a program of the
// client library either does its work or says that memory ran out (its own text for 70, or the
// last-resort line "NAME: out of memory") and exits non-zero; it never aborts, dies by a
// signal or says "?".
TEST(OutOfMemory, EveryLimitEndsInTheWorkOrTheWordsForIt)
{
#if defined(XN_SANITIZED) || defined(XN_THREAD_SANITIZED)
    GTEST_SKIP() << "the sanitizers reserve far more address space than any limit leaves";
#endif
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    TempWorkspace scratch;
    scratch.write("small.txt", "a page\n");
    scratch.setEnv("XNHOST", "127.0.0.1");
    scratch.setEnv("XN_SOCKET", sim.portText().c_str());
    scratch.setEnv("XN_REGISTRY", scratch.path("registry").c_str());
    const std::vector<std::vector<std::string>> programs = {
        {"xnls", "-P", "p1"},
        {"xnpr", "-P", "p1", scratch.path("small.txt")},
    };
    for (const std::vector<std::string>& program : programs) {
        SCOPED_TRACE(program[0]);
        const Outcome whole = runLimited(scratch, program, 0);
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        const std::string memoryLine = program[0] + ": out of memory\n";
        bool started = false;
        int saidRanOut = 0;
        int successes = 0;
        long kib = 4096;
        // Until the work is done at a run of limits, each 8 KiB above the one before.
        for (; successes < 16 && kib < 256 * 1024; kib += 8) {
            const Outcome o = runLimited(scratch, program, kib);
            if (!started && endedInTheLoader(o))
                continue;
            started = true;
            if (o.exitCode == 0) {
                ++successes;
                // Listings and job numbers change with the runs before: the printer is named.
                EXPECT_NE(o.out.find("p1"), std::string::npos) << kib << " KiB: " << o.out;
                continue;
            }
            successes = 0;
            const auto endsWith = [&](const std::string& line) {
                return o.err.size() >= line.size() &&
                       o.err.compare(o.err.size() - line.size(), line.size(), line) == 0;
            };
            const bool said =
                o.exitCode > 0 && o.signal == 0 &&
                (endsWith(memoryLine) || endsWith(program[0] + ": Not enough memory.\n") ||
                 endsWith(program[0] + ": Not enough memory to complete the operation.\n"));
            saidRanOut += said ? 1 : 0;
            EXPECT_TRUE(said) << kib << " KiB: exit " << o.exitCode << ", signal " << o.signal
                              << ", said \"" << o.err << "\"";
        }
        EXPECT_EQ(successes, 16) << "no run did its work below " << kib << " KiB";
        EXPECT_GT(saidRanOut, 0) << "no limit let it start and then run out";
    }
}
