// The rule every program ends by: its output counts only when it was written. A program ends
// through endProgram, which flushes standard output and closes a descriptor of it (some file
// systems report a failed write only then); when any of the output was lost, one line on
// standard error says so with the system's reason ("No space left on device", "Bad file
// descriptor") and the exit code is not 0. A standard error that could not be written makes it
// not 0 either, as there is nowhere left to say so.
#pragma once

#include <cstddef>
#include <string>

// Writes to standard output that keep the reason of a failure for the program's end; each
// answers whether it worked.
bool writeOutput(const char* data, std::size_t size);
bool printOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool flushOutput();

// The exit code of the program that ends with exitCode, at least 1 when output was lost. The
// line about lost output ("NAME: the output could not be written: REASON", NAME the program's
// name) is said once; done, when not empty, follows it after "; " and tells what was done
// although nobody read of it.
int endProgram(int exitCode, const std::string& done = std::string());
