#include "PrintHost.h"

#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ProgramRun.h"

int PrintHostResult::field(const std::string& name) const
{
    const auto it = fields.find(name);
    return it == fields.end() ? -9999 : std::atoi(it->second.c_str());
}

PrintHostResult runPrintHost(const std::vector<std::string>& args,
                             const std::map<std::string, std::optional<std::string>>& env)
{
    ProgramRun run;
    run.path = XN_BINARY_DIR "/xnprinthost";
    run.args = args;
    run.environment = env;
    const ProgramResult ran = run.run();
    PrintHostResult result;
    result.exitCode = ran.exitCode;
    result.out = ran.out;
    result.err = ran.err;
    std::istringstream out(ran.out);
    std::string line;
    if (std::getline(out, line)) {
        std::istringstream pairs(line);
        std::string pair;
        while (pairs >> pair) {
            const std::size_t eq = pair.find('=');
            if (eq != std::string::npos)
                result.fields[pair.substr(0, eq)] = pair.substr(eq + 1);
        }
    }
    while (std::getline(out, line)) {
        const std::size_t name = line.find(" name=");
        if (line.rfind("record ", 0) == 0 && name != std::string::npos)
            result.records.push_back(line.substr(name + 1));
    }
    std::istringstream err(ran.err);
    const std::string prefix = "LumaSet: ";
    while (std::getline(err, line))
        if (line.rfind(prefix, 0) == 0)
            result.boxes.push_back(line.substr(prefix.size()));
    return result;
}

bool enterPrivateNetwork()
{
    if (unshare(CLONE_NEWNET) != 0)
        return false;
    // A new namespace has its loopback interface down.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    if (fd >= 0)
        close(fd);
    return up;
}
