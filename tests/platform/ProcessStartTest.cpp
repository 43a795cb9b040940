// What a program's start sets up in its process, and that a library of the system sets up
// nothing in a process that only loads it: a probe of the tests' own links the platform library
// as an outside host does and reports what the process holds.
#include <gtest/gtest.h>

#include <string>

#include "ProgramRun.h"

namespace
{

// The probe run with standard input closed, as a service manager may start a host.
ProgramResult probe(std::vector<std::string> args)
{
    ProgramRun run;
    run.path = XN_BINARY_DIR "/xnhostprobe";
    run.args = std::move(args);
    run.streams = {{0, ""}};
    // A sanitizer's own report of the abort would stand beside the C++ runtime's line.
    run.environment = {{"ASAN_OPTIONS", "handle_abort=0:detect_leaks=0"},
                       {"TSAN_OPTIONS", "handle_abort=0"}};
    return run.run();
}

const std::string Terminated = "terminate called without an active exception";

} // namespace

// A host keeps its closed descriptor, its signal dispositions and its handlers; a std::terminate
// that has nothing to do with memory ends it by the C++ runtime's own road, a failed allocation
// handled before it or not.
TEST(ProcessStart, ALoadedLibraryChangesNothingInItsHost)
{
    const ProgramResult host = probe({});
    EXPECT_EQ(host.out, "descriptor 0: closed\nSIGXFSZ: default\nSIGPIPE: default\n"
                        "new handler: none\n");
    EXPECT_EQ(host.exitCode, -1) << "ended by its abort";
    EXPECT_NE(host.err.find(Terminated), std::string::npos) << host.err;
    EXPECT_EQ(host.err.find("out of memory"), std::string::npos) << host.err;
}

// A program's own start fills the closed descriptor, catches SIGXFSZ and sets its handlers; still
// "out of memory" is said only for memory: a later, unrelated std::terminate after a handled
// std::bad_alloc aborts as it would without them.
TEST(ProcessStart, AProgramsStartSaysOutOfMemoryOnlyForMemory)
{
    const ProgramResult program = probe({"--program"});
    EXPECT_EQ(program.out, "descriptor 0: open\nSIGXFSZ: caught\nSIGPIPE: default\n"
                           "new handler: set\n");
    EXPECT_EQ(program.exitCode, -1) << "ended by its abort";
    EXPECT_NE(program.err.find(Terminated), std::string::npos) << program.err;
    EXPECT_EQ(program.err.find("out of memory"), std::string::npos) << program.err;
}
