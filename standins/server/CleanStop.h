// The simulator is stopped with SIGTERM (tests, the demo) or Ctrl-C. Either ends the process
// through exit(), so that what runs at a normal end (flushed output, coverage counters written)
// runs at that one too.
#pragma once

// Call before any thread starts: every later thread inherits the blocked signals, and one
// thread of its own waits for them.
void endCleanlyOnStop();
