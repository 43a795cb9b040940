// A listening TCP socket of the simulator on one address and port (0: a free port).
#pragma once

#include <string>

class TCPSocket;

// Bound and listening, owned by the caller (close, then delete); null when it cannot be, with
// the system's reason in reason.
TCPSocket* ListenOn(const std::string& address, int port, std::string& reason);
