// The print server simulator (xnsim) as a real process for a test: started on a free port of
// 127.0.0.1 (or another loopback address) with its own record directory and script file,
// stopped when the fixture goes. What it received is read back from its records.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "TempWorkspace.h"

class SimulatorProcess
{
public:
    // Extra command-line options for xnsim, such as {"--locale", "2"}.
    explicit SimulatorProcess(std::vector<std::string> options = {});
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Starts xnsim (port 0 picks a free one) and waits until it listens. False on failure.
    bool start(int port = 0);
    void stop();

    int port() const { return listeningPort; }
    pid_t processId() const { return pid; }
    std::string portText() const { return std::to_string(listeningPort); }
    // "FSTA" binding text of the simulator's address.
    std::string binding(const std::string& host = "127.0.0.1") const;

    // Replaces the script the simulator answers with (read afresh for every connection).
    void setScript(const std::string& text) const;
    const std::string& directory() const { return records.dir(); }
    std::vector<std::string> log() const;
    // The first log line that starts with prefix, waiting up to the safety time-out for it.
    std::string waitForLog(const std::string& prefix) const;
    std::string readRecord(const std::string& name) const;
    // Request texts received, in order, with their codes.
    std::vector<std::pair<int, std::string>> requests() const;
    // The value of "key=" in one of the log's lines; empty when absent.
    static std::string logField(const std::string& line, const std::string& key);

private:
    std::vector<std::string> options;
    TempWorkspace records;
    pid_t pid = -1;
    int listeningPort = -1;
};
