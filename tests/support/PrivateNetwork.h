// Moves the calling thread, and every thread and process it starts later, into a network
// namespace of its own with only the loopback interface up, so a test may use fixed ports
// (25 ...) without meeting the machine's services or other tests. Call it before any thread is
// started. Needs root (or CAP_SYS_ADMIN); false with the reason otherwise.
#pragma once

#include <string>

bool enterPrivateNetwork(std::string& why);
