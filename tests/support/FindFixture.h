// A print server simulator with a small set of server objects for the tests of finds and
// asynchronous operations, with the process-wide server address pointed at it.
#pragma once

#include <string>
#include <vector>

#include "SimpleStorage.h"
#include "SimulatorProcess.h"
#include "TempWorkspace.h"

class XnObject;

class FindFixture
{
public:
    // The objects: server s1; printers p1 (logical) and p2; media m1 to m5 of s1; jobs 1 and
    // 2 on p1 (job 1 with two documents, owned by alice@ws1) and job 3 on p2.
    FindFixture();
    // Starts the simulator and makes it the process-wide server. False on failure.
    bool start();

    SimulatorProcess& simulator() { return process; }
    // The request texts the simulator received with that request code, in order.
    std::vector<std::string> requests(int code) const;

    // The first value of an attribute of every object, in order.
    static std::vector<std::string> values(const SimpleStorage<XnObject*>& found,
                                           const char* attribute);
    // Deletes the objects a find made (the caller owns them) and empties the storage.
    static void release(SimpleStorage<XnObject*>& found);

private:
    TempWorkspace data;
    SimulatorProcess process;
};
