// The outside print host (xnprinthost) as a child process for the plug-in's tests: it loads
// libluzeph.so by name and calls one entry point. What it printed is read back as its result
// line, its records and the message boxes that the plug-in showed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

struct PrintHostResult {
    int exitCode = -1;
    // "name=value" pairs of the first output line (result, count, needed, out).
    std::map<std::string, std::string> fields;
    // One line per record: "name=... location=... description=... state=N".
    std::vector<std::string> records;
    // The message boxes shown, in order: their message ids (0 for none) and texts.
    std::vector<int> boxIds;
    std::vector<std::string> boxes;
    // What the desktop layer logged (dialogs shown, their controls, boxes and answers).
    std::vector<std::string> uiLog;
    std::string out, err;

    int field(const std::string& name) const;
};

// Runs xnprinthost with args, its windows answered by the desktop layer's script (answer lines
// as XN_UI_SCRIPT takes them); environment as for ProgramRun, over the script's and the log's
// variables (removing both runs the host with nobody to see its windows). A window that the
// script does not answer fails the test.
PrintHostResult runPrintHost(const std::vector<std::string>& args,
                             const std::vector<std::string>& script = {},
                             const std::map<std::string, std::optional<std::string>>& env = {});

// Moves this test process, and every child it starts later, into a network namespace of its
// own with only the loopback interface up, so that fixed ports such as 25 are free to take.
// False when the namespace cannot be made (not privileged).
bool enterPrivateNetwork();
