// A Java scenario program run in a JVM of its own against the client library of this build:
// JDK 17's java with -Xcheck:jni, the library found through java.library.path, the stand-in
// client classes and the scenario classes on the class path. One JVM per case, since the
// bridge's switches and connection are per process.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ProgramRun.h"

struct JavaProgram {
    std::vector<std::string> args = {}; // the scenario's name and its arguments
    std::vector<std::string> jvmOptions = {};
    std::map<std::string, std::optional<std::string>> environment = {};
    std::string mainClass = "Scenarios"; // the scenario class whose main runs

    ProgramResult run() const;
};

// The lines of a scenario's output that start with prefix, the prefix cut off.
std::vector<std::string> linesAfter(const std::string& out, const std::string& prefix);
// The one line that starts with prefix, the prefix cut off; "<missing>" when there is none.
std::string lineAfter(const std::string& out, const std::string& prefix);
// True when the JVM reported a misuse of JNI (its -Xcheck:jni warnings and fatal errors); the
// JVM writes its warnings to standard output, its errors to standard error.
bool hasJniWarning(const ProgramResult& run);
