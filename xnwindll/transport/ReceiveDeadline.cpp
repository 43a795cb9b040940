#include "ReceiveDeadline.h"

#include "Socket.h"
#include "WinSock.h"

#include <climits>

ReceiveDeadline::ReceiveDeadline() : ReceiveDeadline(Socket::getSelectTimeout()) {}

ReceiveDeadline::ReceiveDeadline(long timeoutMilliseconds)
    : timeout(std::chrono::milliseconds(timeoutMilliseconds)), lastArrival(Clock::now()),
      windowEnd(lastArrival + timeout)
{
}

long ReceiveDeadline::left() const
{
    Clock::time_point end = lastArrival + timeout;
    if (windowBytes < leastProgress && windowEnd < end)
        end = windowEnd;
    // Rounded up: a wait cut short of its end would only come round again at once.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    return ms > 0 ? static_cast<long>(ms) : 0;
}

bool ReceiveDeadline::arrived(long count)
{
    const Clock::time_point now = Clock::now();
    if (!advance(now))
        return false;
    lastArrival = now;
    windowBytes += count;
    return true;
}

bool ReceiveDeadline::expired()
{
    const Clock::time_point now = Clock::now();
    return now >= lastArrival + timeout || !advance(now);
}

bool ReceiveDeadline::advance(Clock::time_point now)
{
    while (now >= windowEnd) {
        if (windowBytes < leastProgress)
            return false;
        windowBytes = 0;
        windowEnd += timeout;
    }
    return true;
}

int ReceiveDeadline::receive(Socket& socket, char* into, long count, bool peekOnly, bool& tooSlow)
{
    tooSlow = false;
    const int most = count < INT_MAX ? static_cast<int>(count) : INT_MAX;
    for (;;) {
        const int got = socket.receiveWithin(into, most, left(), peekOnly);
        if (got > 0) {
            // Looks take nothing: only what is received counts as progress.
            tooSlow = !peekOnly && !arrived(got);
            return got;
        }
        if (got < 0 && WSAGetLastError() == WSAETIMEDOUT && !expired())
            continue;
        return got;
    }
}
