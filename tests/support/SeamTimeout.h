// How long a test lets a time-out seam wait, on a machine that runs other suites beside it. A
// wait that must end by its time-out meets a peer that stays silent until released, so the
// length costs only time; the waits before it must not end so, and there a peer's thread may
// wait long for its turn: they need seconds of margin.
#pragma once

// Milliseconds; the same as the texts that name it say it.
constexpr long seamTimeout = 2000;
constexpr const char* seamTimeoutText = "2 seconds";
