// Event frames as the server's event daemon sends them, for tests and fuzz seeds, and the
// control that makes the simulator's event daemon send them.
#pragma once

#include <string>
#include <vector>

class SimulatorProcess;

namespace EventFrames
{

std::string be16(unsigned v);
std::string be32(unsigned long v);
// One entry: a 2-byte length and the text; texts of 0x8000 bytes or more are sent as pieces
// of 32767 bytes marked 0x8000, continued by the next entry.
std::string entry(const std::string& text);
// A frame of these texts: a short header, or the long one (0x8000 and a 4-byte length).
std::string frame(const std::vector<std::string>& texts, bool longHeader = false);
// A frame around a body given byte for byte, with its true short length.
std::string rawFrame(const std::string& body);

// Writes bytes into a record file of the simulator and has its event daemon send them to every
// event connection. The number of connections reached, or -1 when the daemon did not answer.
int send(const SimulatorProcess& simulator, const std::string& bytes);

} // namespace EventFrames
