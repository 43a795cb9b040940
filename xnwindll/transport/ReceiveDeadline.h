// The time-out of one message read from a peer (a header, a text, a block of a file, an event
// frame once it has begun) is about silence, as a select wait is: it starts again whenever bytes
// arrive. So that a peer cannot hold the connection for ever by dripping, the message is also cut
// into windows of the time-out's length from its start: a window that brings less than
// `leastProgress` bytes, and not the rest of the message, ends the read as a silence would. The
// time-out is the sockets' select time-out (Socket::setSelectTimeout) when the deadline is made,
// unless the reader has a time-out of its own (a line-printer daemon's "SELECTTIMEOUT").
#pragma once

#include <chrono>

class Socket;

struct ReceiveDeadline {
    using Clock = std::chrono::steady_clock;
    static constexpr long leastProgress = 1024;

    ReceiveDeadline();
    explicit ReceiveDeadline(long timeoutMilliseconds);

    // Milliseconds the next wait for bytes may take: up to the end of the silence, and no
    // further than the window's end while the window has not brought its least progress.
    long left() const;
    // Counts bytes that arrived; false when a window that ended before them brought too few.
    bool arrived(long count);
    // After a wait that brought nothing: true when the read is over (silence, or a window that
    // brought too little), false when it may wait again.
    bool expired();

    // One receive (or look, with peekOnly) of up to count bytes, waiting again while the
    // deadline allows. The bytes that came; 0 when the peer closed; -1 when the receive failed
    // or the deadline ended (WSAETIMEDOUT), the sockets' last error telling which. tooSlow is
    // set when bytes came (and are answered) but a window that ended before them brought too
    // few: the read is over all the same.
    int receive(Socket& socket, char* into, long count, bool peekOnly, bool& tooSlow);

private:
    // Moves past the windows that have ended; false when one of them brought too little.
    bool advance(Clock::time_point now);

    Clock::duration timeout;
    Clock::time_point lastArrival;
    Clock::time_point windowEnd;
    long windowBytes = 0;
};
