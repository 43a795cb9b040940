/*
 * Binds a loopback listener to a port the kernel picks, with a backlog of 0, then fills that
 * backlog with four non-blocking connects that nobody accepts, so a later connect to the port
 * stays pending. The destructor closes the queued client sockets first and then the listener.
 */
#include "UnacceptedPort.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

UnacceptedPort::UnacceptedPort()
{
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    // sin_port stays 0, so bind takes any free port; getsockname then reads the chosen port back
    // into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 0) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    // Connections nobody accepts fill the backlog; the kernel needs a moment to queue them.
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, so each connect returns at once instead of waiting on the backlog it is
        // filling.
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        waiting.push_back(s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Set only after every step above went through, so any early return leaves port() at 0.
    number = ntohs(address.sin_port);
}

UnacceptedPort::~UnacceptedPort()
{
    for (const int s : waiting)
        close(s);
    if (listener >= 0)
        close(listener);
}
