// Debian's LPRng line-printer daemon as a real peer: started in the foreground on a free port
// of 127.0.0.1, with queues that write each job's data to a file of a folder of its own.
// LPRng reads its configuration from /etc/lprng only, so the daemon runs in a mount namespace
// of its own with the workspace's folder bound over /etc/lprng; the machine's configuration is
// never touched. Needs root (or CAP_SYS_ADMIN) for the namespace.
#pragma once

#include "TempWorkspace.h"

#include <string>
#include <sys/types.h>
#include <vector>

class LprngDaemon
{
public:
    // Queues by name; each prints to the file output(queue).
    explicit LprngDaemon(std::vector<std::string> queues);
    ~LprngDaemon();
    LprngDaemon(const LprngDaemon&) = delete;
    LprngDaemon& operator=(const LprngDaemon&) = delete;

    // False with the reason when the daemon is missing, cannot get its namespace or does not
    // listen within a few seconds.
    bool start(std::string& why);
    // Ends the daemon and every process it started.
    void stop();

    int port() const { return listeningPort; }
    std::string output(const std::string& queue) const;
    // Waits up to `milliseconds` for the queue's output to reach `size` bytes; what it holds.
    std::string waitForOutput(const std::string& queue, size_t size, int milliseconds) const;
    // What the daemon logged (standard error in the foreground).
    std::string log() const;

    static constexpr const char* program = "/usr/sbin/lpd";

private:
    std::vector<std::string> queues;
    TempWorkspace ws;
    pid_t pid = -1;
    int listeningPort = -1;
};
