/*
 * Gives tests a workspace whose own registry store holds the port monitor's configuration and
 * ports, and runs xnspool against that store. The constructor makes the spool folder, points
 * XN_REGISTRY at the workspace's store, then writes SpoolDir, so later registry calls of this
 * process and of xnspool see the same store. Ports lie under one fixed Ports key, one subkey per
 * port, and portValues reads them back.
 */
#include "MonitorWorkspace.h"

#include "Registry.h"

#include <algorithm>
#include <filesystem>

namespace
{

const char* const PORTS =
    "System\\CurrentControlSet\\Control\\Print\\Monitors\\Lumaset Vuzedi\\Ports";

} // namespace

MonitorWorkspace::MonitorWorkspace()
{
    std::filesystem::create_directory(spoolDir());
    // Set before the first registry write, so SpoolDir lands in this workspace's store rather than
    // another.
    setEnv("XN_REGISTRY", path("registry").c_str());
    setConfiguration("SpoolDir", spoolDir());
}

std::vector<std::string> MonitorWorkspace::spoolFiles() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(spoolDir()))
        names.push_back(entry.path().filename().string());
    // Sorted because directory iteration has no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

void MonitorWorkspace::setConfiguration(const std::string& name, const std::string& value)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Norvel\\Lumaset Vuzedi\\Configuration", 0,
                   nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
    // The length counts the terminating NUL, so a value "abc" is stored as 4 bytes.
    RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

void MonitorWorkspace::addEmptyPortList()
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, PORTS, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                   &disposition);
    RegCloseKey(key);
}

void MonitorWorkspace::addPort(const std::string& name,
                               const std::map<std::string, std::string>& values)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    const std::string path = std::string(PORTS) + "\\" + name;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                   &disposition);
    for (const auto& [value, text] : values)
        RegSetValueEx(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

bool MonitorWorkspace::portValues(const std::string& name,
                                  std::map<std::string, std::string>& values) const
{
    // Cleared first, so a port without a key leaves the map empty with false.
    values.clear();
    HKEY key = nullptr;
    const std::string path = std::string(PORTS) + "\\" + name;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // Only these five names are read; other values of the key are not returned, and a missing one
    // is simply absent from the map.
    for (const char* value : {"Host", "Port", "Printer", "Server", "Device"}) {
        char buf[512] = {};
        DWORD size = sizeof buf;
        DWORD type = 0;
        if (RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
            ERROR_SUCCESS)
            values[value] = buf;
    }
    RegCloseKey(key);
    return true;
}

ProgramResult MonitorWorkspace::xnspool(const std::string& build,
                                        const std::vector<std::string>& args,
                                        const std::string& input,
                                        const std::map<std::string, std::string>& environment) const
{
    ProgramRun run;
    run.path = XN_BINARY_DIR "/xnspool";
    run.args = {"--build", build};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.environment["XN_REGISTRY"] = path("registry");
    // Applied after XN_REGISTRY, so the caller's entries can override it too.
    for (const auto& [name, value] : environment)
        run.environment[name] = value;
    run.input = input;
    return run.run();
}
