// The wait for the bytes of one message of a peer. Header-only: the port monitor's
// line-printer client reads its daemon's replies by the same rule.
#pragma once

#include "Socket.h"

#include <chrono>

// The time-out of one message (a header, a text, a block of a file) is about silence, as a
// select wait is: it starts again whenever bytes arrive. So that a peer cannot hold the
// connection for ever by dripping, the message is also cut into windows of the time-out's
// length from its start: a window that brings less than `leastProgress` bytes, and not the
// rest of the message, ends the read as a silence would.
struct LPDDeadline {
    using Clock = std::chrono::steady_clock;
    static constexpr long leastProgress = 1024;

    explicit LPDDeadline(long timeoutMilliseconds = Socket::getSelectTimeout())
        : timeout(std::chrono::milliseconds(timeoutMilliseconds)), lastArrival(Clock::now()),
          windowEnd(lastArrival + timeout)
    {
    }

    // Milliseconds the next wait for bytes may take: up to the end of the silence, and no
    // further than the window's end while the window has not brought its least progress.
    long left() const
    {
        Clock::time_point end = lastArrival + timeout;
        if (windowBytes < leastProgress && windowEnd < end)
            end = windowEnd;
        // Rounded up: a wait cut short of its end would only come round again at once.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        return ms > 0 ? static_cast<long>(ms) : 0;
    }

    // Counts bytes that arrived; false when a window that ended before them brought too few.
    bool arrived(long count)
    {
        const Clock::time_point now = Clock::now();
        if (!advance(now))
            return false;
        lastArrival = now;
        windowBytes += count;
        return true;
    }

    // After a wait that brought nothing: true when the read is over (silence, or a window that
    // brought too little), false when it may wait again.
    bool expired()
    {
        const Clock::time_point now = Clock::now();
        return now >= lastArrival + timeout || !advance(now);
    }

private:
    // Moves past the windows that have ended; false when one of them brought too little.
    bool advance(Clock::time_point now)
    {
        while (now >= windowEnd) {
            if (windowBytes < leastProgress)
                return false;
            windowBytes = 0;
            windowEnd += timeout;
        }
        return true;
    }

    Clock::duration timeout;
    Clock::time_point lastArrival;
    Clock::time_point windowEnd;
    long windowBytes = 0;
};
