#include "ReceiveDeadline.h"

#include "Socket.h"
#include "WinSock.h"

#include <climits>

ReceiveDeadline::ReceiveDeadline() : ReceiveDeadline(Socket::getSelectTimeout()) {}

ReceiveDeadline::ReceiveDeadline(long timeoutMilliseconds)
    : timeout(std::chrono::milliseconds(timeoutMilliseconds)), started(Clock::now()),
      lastArrival(started), windowEnd(started + timeout)
{
}

long ReceiveDeadline::elapsedMilliseconds() const
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
}

long ReceiveDeadline::timeoutMilliseconds() const
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count());
}

long ReceiveDeadline::left() const
{
    Clock::time_point end = lastArrival + timeout;
    if (!shortWindow && windowBytes < leastProgress && windowEnd < end)
        end = windowEnd;
    // Rounded up: a wait cut short of its end would only come round again at once.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    return ms > 0 ? static_cast<long>(ms) : 0;
}

bool ReceiveDeadline::arrived(long count)
{
    const Clock::time_point now = Clock::now();
    total += count;
    if (!advance(now)) {
        slow = true;
        return false;
    }
    lastArrival = now;
    windowBytes += count;
    return true;
}

bool ReceiveDeadline::expired()
{
    const Clock::time_point now = Clock::now();
    if (now >= lastArrival + timeout)
        return true;
    // A window that ended short is judged by what comes next: more bytes are too slow, none
    // until the silence ends are the silence.
    advance(now);
    return false;
}

bool ReceiveDeadline::advance(Clock::time_point now)
{
    if (shortWindow)
        return false;
    while (now >= windowEnd) {
        if (windowBytes < leastProgress) {
            shortWindow = true;
            return false;
        }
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
