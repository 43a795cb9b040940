// A process of the test's own that holds a lock file as the stores take theirs (flock), from
// its construction until it is released or goes: the other program a waiting writer meets.
#pragma once

#include <sys/types.h>

#include <string>

class LockHolder
{
public:
    explicit LockHolder(const std::string& path);
    ~LockHolder(); // releases
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Lets the lock go and waits until the holder has ended.
    void release();

    // Whether the lock was taken.
    bool holding = false;

private:
    pid_t pid = -1;
    int releaseEnd = -1;
};
