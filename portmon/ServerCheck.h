// Whether a "Lumaset Manager" server answers at host and port, asked on a worker thread so
// that a server that never answers costs at most the time-out: the value of the environment
// variable "SELECTTIMEOUT" in seconds, 15 by default.
#pragma once

#include <string>

// True only when the server's probe answered within the time-out; otherwise why, when known
// (refused, timed out, unreachable, no answer in time), else empty.
bool checkServer(const std::string& host, const std::string& port, std::string& why);
bool checkServer(const std::string& host, const std::string& port);
