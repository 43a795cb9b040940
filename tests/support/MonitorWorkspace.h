// A workspace for the port monitor: a registry store of its own ("XN_REGISTRY" points to it
// for this process and for the children it starts) whose configuration names a spool folder,
// and helpers to put ports into the store and read them back.
#pragma once

#include "ProgramRun.h"
#include "TempWorkspace.h"

#include <map>
#include <string>
#include <vector>

class MonitorWorkspace : public TempWorkspace
{
public:
    MonitorWorkspace();

    std::string spoolDir() const { return path("spool"); }
    // The spool files, by name, in name order.
    std::vector<std::string> spoolFiles() const;

    // Sets a value of the monitor's configuration key.
    void setConfiguration(const std::string& name, const std::string& value);
    // A port key with the given values (none: an empty Ports key).
    void addPort(const std::string& name, const std::map<std::string, std::string>& values);
    void addEmptyPortList();
    // The port's values as the store holds them; missing: no key.
    bool portValues(const std::string& name, std::map<std::string, std::string>& values) const;

    // xnspool with this workspace's registry and the given build ("nt" or "95").
    ProgramResult xnspool(const std::string& build, const std::vector<std::string>& args,
                          const std::string& input = "",
                          const std::map<std::string, std::string>& environment = {}) const;
};
