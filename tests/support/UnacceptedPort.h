#pragma once

#include <vector>

// A port on 127.0.0.1 whose listener's backlog is full, for as long as the object lives: a
// connect to it is never accepted, nor refused, so only the client's own time-out ends it.
class UnacceptedPort
{
public:
    UnacceptedPort();
    ~UnacceptedPort();
    UnacceptedPort(const UnacceptedPort&) = delete;
    UnacceptedPort& operator=(const UnacceptedPort&) = delete;

    // 0 when the listener could not be set up.
    int port() const { return number; }

private:
    int listener = -1;
    int number = 0;
    std::vector<int> waiting;
};
