#pragma once

// A TCP port of every local address that this process listens on for its lifetime, as a
// program that owns the port would (the notification receiver on port 25).
class TakenPort
{
public:
    explicit TakenPort(int port);
    ~TakenPort();
    TakenPort(const TakenPort&) = delete;
    TakenPort& operator=(const TakenPort&) = delete;

    bool taken() const { return fd >= 0; }

private:
    int fd = -1;
};
