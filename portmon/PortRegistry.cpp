#include "PortRegistry.h"

#include "Registry.h"

#include <cstring>

const char* const PORTS_KEY = "System\\CurrentControlSet\\Control\\Print\\Monitors\\Lumaset Vuzedi\\Ports";
const char* const CONFIGURATION_KEY = "Software\\Norvel\\Lumaset Vuzedi\\Configuration";

namespace
{

const DWORD VALUE_BYTES = 512;
const DWORD NAME_CHARACTERS = 260;

// Closes a key when it goes.
struct OpenKey {
    HKEY key = nullptr;
    ~OpenKey()
    {
        if (key)
            RegCloseKey(key);
    }
};

std::string portKeyPath(const std::string& portName)
{
    return std::string(PORTS_KEY) + "\\" + portName;
}

std::string readValue(HKEY key, const char* name)
{
    char buf[VALUE_BYTES] = {};
    DWORD size = sizeof buf;
    DWORD type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return "";
    buf[sizeof buf - 1] = '\0';
    return buf;
}

LONG writeValue(HKEY key, const char* name, const std::string& value)
{
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
}

} // namespace

LONG enumPortNames(std::vector<std::string>& names)
{
    names.clear();
    OpenKey ports;
    LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, PORTS_KEY, 0, KEY_READ, &ports.key);
    if (rc != ERROR_SUCCESS)
        return rc;
    for (DWORD index = 0;; ++index) {
        char name[NAME_CHARACTERS + 1] = {};
        DWORD size = sizeof name;
        rc = RegEnumKeyEx(ports.key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS)
            return rc;
        names.emplace_back(name);
    }
}

LONG readPortValues(const std::string& portName, PortValues& values)
{
    values = PortValues();
    OpenKey port;
    LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, portKeyPath(portName).c_str(), 0, KEY_READ,
                           &port.key);
    if (rc != ERROR_SUCCESS)
        return rc;
    values.host = readValue(port.key, "Host");
    values.port = readValue(port.key, "Port");
    values.printer = readValue(port.key, "Printer");
    values.server = readValue(port.key, "Server");
    values.device = readValue(port.key, "Device");
    return ERROR_SUCCESS;
}

int createPortKey(const std::string& portName)
{
    char keyClass[] = "REG_SZ";
    OpenKey ports;
    DWORD disposition = 0;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, PORTS_KEY, 0, keyClass, REG_OPTION_NON_VOLATILE,
                       KEY_ALL_ACCESS, nullptr, &ports.key, &disposition) != ERROR_SUCCESS)
        return 318;
    OpenKey port;
    if (RegCreateKeyEx(ports.key, portName.c_str(), 0, keyClass, REG_OPTION_NON_VOLATILE,
                       KEY_ALL_ACCESS, nullptr, &port.key, &disposition) != ERROR_SUCCESS)
        return 319;
    for (const char* name : {"Host", "Port", "Printer", "Server"}) {
        if (writeValue(port.key, name, "") != ERROR_SUCCESS)
            return 319;
    }
    return 0;
}

LONG writePortValues(const std::string& portName, const PortValues& values)
{
    OpenKey port;
    LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, portKeyPath(portName).c_str(), 0, KEY_WRITE,
                           &port.key);
    if (rc != ERROR_SUCCESS)
        return rc;
    const std::pair<const char*, const std::string*> rows[] = {
        {"Host", &values.host},
        {"Port", &values.port},
        {"Printer", &values.printer},
        {"Server", &values.server},
        {"Device", &values.device}};
    for (const auto& [name, value] : rows) {
        rc = writeValue(port.key, name, *value);
        if (rc != ERROR_SUCCESS)
            return rc;
    }
    return ERROR_SUCCESS;
}

LONG deletePortKey(const std::string& portName)
{
    OpenKey ports;
    LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, PORTS_KEY, 0, KEY_ALL_ACCESS, &ports.key);
    if (rc != ERROR_SUCCESS)
        return rc;
    return RegDeleteKey(ports.key, portName.c_str());
}

std::string readConfiguration(const char* name)
{
    OpenKey configuration;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, CONFIGURATION_KEY, 0, KEY_READ, &configuration.key) !=
        ERROR_SUCCESS)
        return "";
    return readValue(configuration.key, name);
}
