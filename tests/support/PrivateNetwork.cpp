/*
 * Gives the calling thread a fresh network namespace and brings its loopback up. A datagram socket
 * serves only as the handle for the interface ioctls. A failing step returns false with the errno
 * text.
 */
#include "PrivateNetwork.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool enterPrivateNetwork(std::string& why)
{
    if (::unshare(CLONE_NEWNET) != 0) {
        why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
        return false;
    }
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        why = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // Reads the current flags first, so only IFF_UP is added.
    bool up = ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags |= IFF_UP;
        up = ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
    }
    if (!up)
        why = std::string("loopback up: ") + std::strerror(errno);
    ::close(s);
    return up;
}
