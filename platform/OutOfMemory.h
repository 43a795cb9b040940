// The last road of a process that runs out of memory. Code that can still say so says so in
// its own words (result 70); where memory fails even for that, or a std::bad_alloc is left
// uncaught on any thread, the process writes "NAME: out of memory" to standard error (NAME the
// program's name), with a text it does not need to allocate, and exits with 1 instead of
// aborting; a std::system_error of ENOMEM or EAGAIN left uncaught (a thread that could not get
// its stack) ends the same way with its own text. Every other end is left to the terminate
// handler that was there before: a terminate without an exception (a joinable thread destroyed)
// is taken for a throw that could not make its exception only while memory is still short.
// The handlers are a program's own (ProcessStart.h): a library loaded into another process sets
// none of them.
#pragma once

// Installs the new and terminate handlers; called once, by a program's start.
void installOutOfMemoryHandlers();

// Writes the line and ends the process at once, without unwinding or exit handlers (which
// might need memory).
[[noreturn]] void exitOutOfMemory();
