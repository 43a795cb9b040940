// The test's side of a hold point of the platform (PlatformHoldPoint): a folder of its own with
// the FIFOs "held" and "release", and the setting ("XN_HOLD_AT") that stops one child process
// there. Nothing here waits on a clock: a child that ends without reaching the point is told
// by ended(), which whoever waits for the child calls.
#pragma once

#include <string>

class HoldPoint
{
public:
    // point: "name", or "name#N" for its N-th arrival.
    explicit HoldPoint(const std::string& point);
    ~HoldPoint(); // lets a process still held go on
    HoldPoint(const HoldPoint&) = delete;
    HoldPoint& operator=(const HoldPoint&) = delete;

    // The value of "XN_HOLD_AT" for the process to be held.
    const std::string& setting() const { return value; }
    // Waits until the process stands at the point (its name) or has ended ("ended").
    std::string reached();
    // Lets the held process go on.
    void release();
    // Says that the process has ended, so that reached() does not wait for it.
    void ended();

private:
    std::string folder;
    std::string value;
    int heldFd = -1;
    int releaseFd = -1;
};
