// Runs a program as a child process the way a user's shell would, and gathers what it wrote.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ProgramResult {
    int exitCode = -1; // -1 when the program did not end normally
    std::string out;
    std::string err;
};

struct ProgramRun {
    std::string path;              // started as given: argv[0] is this text
    std::vector<std::string> args; // the arguments after argv[0]
    // Changes to the inherited environment: a value sets the variable, nullopt removes it.
    std::map<std::string, std::optional<std::string>> environment;
    std::string directory; // working directory; empty keeps the current one
    std::string input;     // standard input
    // Standard descriptors (0-2) not connected to the test: a path is opened in their place
    // ("/dev/full"), an empty text leaves them closed, as "<&-", ">&-" and "2>&-" do, and
    // BrokenPipe makes an output a pipe whose reader has gone, as "| true" does once true ended.
    std::map<int, std::string> streams;
    static const std::string BrokenPipe;

    // How long the program may take before it is killed and the calling test fails. Only
    // against a hang: a JVM under the sanitizers on a loaded machine takes more than a minute
    // for what it does in seconds alone. A test that must see a quick program end (one that
    // could go on serving) gives it seconds.
    std::chrono::seconds timeLimit{240};

    // Starts the program, with the signal dispositions a shell gives it, and waits for it. A
    // "QObject::" line on its standard error (Qt objects destroyed on a thread that does not
    // own them) fails the calling test.
    ProgramResult run() const;
};

// Text without the lines a coverage build's runtime adds when it cannot write its counters (a
// child under a file-size limit), which no program of ours writes.
std::string withoutCoverageNotes(const std::string& text);
