// An X server of the test's own (Xvfb), for a program that must run on a display rather than
// offscreen. The server takes a free display itself, which suites running beside this one
// cannot take as well, and names it once it listens there; it ends with the object.
#pragma once

#include <string>

#include <sys/types.h>

class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // The display (":N") for DISPLAY; empty when no server listens, and then why says why.
    const std::string& name() const { return display; }
    const std::string& why() const { return reason; }

private:
    pid_t server = -1;
    std::string display;
    std::string reason;
};
