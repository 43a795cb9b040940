// The time-out of one message read from a peer (a header, a text, a block of a file, an event
// frame once it has begun) is about silence, as a select wait is: it starts again whenever bytes
// arrive. So that a peer cannot hold the connection for ever by dripping, the message is also cut
// into windows of the time-out's length from its start: once a window has brought less than
// `leastProgress` bytes, and not the rest of the message, the next bytes end the read as too
// slow (the peer answers, but drips), and a silence ends it as before. The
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
    // After a wait that brought nothing: true when the read is over (silence), false when it
    // may wait again (also after a window that brought too little: what comes next decides).
    bool expired();

    // One receive (or look, with peekOnly) of up to count bytes, waiting again while the
    // deadline allows. The bytes that came; 0 when the peer closed; -1 when the receive failed
    // or the deadline ended (WSAETIMEDOUT), the sockets' last error telling which. tooSlow is
    // set when bytes came (and are answered) but a window that ended before them brought too
    // few: the read is over all the same.
    int receive(Socket& socket, char* into, long count, bool peekOnly, bool& tooSlow);

    // What the read took so far, for a message that says how slow a peer was: the bytes that
    // arrived (also those that came too late), the time since the read began, and whether it
    // ended because bytes came after a window that brought too little, rather than by silence.
    long received() const { return total; }
    long elapsedMilliseconds() const;
    long timeoutMilliseconds() const;
    bool endedSlow() const { return slow; }

private:
    // Moves past the windows that have ended; false once one of them brought too little.
    bool advance(Clock::time_point now);

    Clock::duration timeout;
    Clock::time_point started;
    Clock::time_point lastArrival;
    Clock::time_point windowEnd;
    long windowBytes = 0;
    long total = 0;
    bool shortWindow = false; // a window ended with too little
    bool slow = false;        // and bytes came after it
};
