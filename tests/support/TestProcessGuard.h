// Every process a test starts ends with the test program: when its tests pass, when one fails,
// when the program crashes and when it is killed (a test's time-out kills it with SIGKILL, so
// nothing in it could end anything then). The program's own process only waits and passes on
// how its tests ended; a guard it starts runs the tests in a child of its own and is the
// subreaper of everything they start, so what they leave behind comes to it. When the tests end,
// or the program's own process does, the guard ends all of it: SIGTERM first (a display
// removes its lock file), SIGKILL to what is left after a grace time.
#pragma once

// Returns in the process that is to run the tests; the processes above it never return. Under a
// debugger, and when the guard cannot be started (said so), returns in the calling process.
void runTestsGuarded();
