// The last road of a process that runs out of memory. Code that can still say so says so in
// its own words (result 70); where memory fails even for that, or a std::bad_alloc is left
// uncaught on any thread, the process writes "NAME: out of memory" to standard error (NAME the
// program's name), with a text it does not need to allocate, and exits with 1 instead of
// aborting; a std::system_error of ENOMEM or EAGAIN left uncaught (a thread that could not get
// its stack) ends the same way with its own text. It is in place from the moment the platform library loads, before any library of
// the system builds its first object; in a host that set its own terminate handler, every
// other end is left to that handler.
#pragma once

// Writes the line and ends the process at once, without unwinding or exit handlers (which
// might need memory).
[[noreturn]] void exitOutOfMemory();
