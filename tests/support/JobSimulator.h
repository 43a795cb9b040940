// The server simulator with its object set (printers p1 and p2 and their jobs), for the tests
// of jobs, printers and the flat interface: client-side files to print, and what the simulator
// received read back from its records (request texts, uploaded documents, its log).
#pragma once

#include <string>
#include <vector>

#include "SimulatorProcess.h"
#include "TempWorkspace.h"

class JobSimulator
{
public:
    // The simulator's own object set, or the objects of another data file.
    explicit JobSimulator(const std::string& objects = XN_SOURCE_DIR
                          "/standins/server/data/objects.txt");

    // Starts the simulator and points the process-wide server address at it.
    bool start();
    int port() const { return sim.port(); }
    std::string portText() const { return sim.portText(); }

    // Writes a client file and returns its full path.
    std::string clientFile(const std::string& name, const std::string& bytes) const;

    struct Upload {
        std::string kind; // "file" or "blocks"
        std::string name; // as the client named it
        std::string bytes;
        std::string blocks; // a block upload's block sizes as sent, runs of one size counted: "5000x2,2000"
    };
    std::vector<Upload> uploads() const;
    // Request texts received, in order, with their codes.
    std::vector<std::pair<int, std::string>> requests() const;
    // The last request of that code; empty when there was none.
    std::string lastRequest(int code) const;
    std::vector<std::string> log() const { return sim.log(); }

    SimulatorProcess sim;

private:
    TempWorkspace files;
};

// Lines of a request text ("z", key, value), the code line and the DCE and identity lines left
// out: what an operation wrote itself, with the object line.
std::vector<std::string> operationLines(const std::string& request);
// The jobs of a printer of the server that the process-wide address names, in its queue's
// order, as a job query lists them.
std::vector<std::string> queueOf(const std::string& printer);
// A pseudo-random byte pattern of that length, NUL and line feed bytes included.
std::string pattern(std::size_t length, unsigned seed);
