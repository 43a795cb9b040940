// Children that a test forks to run library code in a process of its own. The parent's
// buffered output is written before the fork, so that no child writes it a second time; a
// child ends through exit(), whose handlers also write what a coverage build counted in it
// (_exit would drop that, leaving the code the child ran looking untested); a sanitized
// build's child still ends through _exit.
#pragma once

#include <sys/types.h>

#include <functional>

pid_t forkChild();
[[noreturn]] void endChild(int code);

// The exit code of body run in a child process of its own; -1 when it did not end normally.
int inChild(const std::function<int()>& body);
