/*
 * Reads and writes the monitor's keys under HKEY_LOCAL_MACHINE through the 8-bit registry calls.
 * Each function opens the key it needs and closes it on return through OpenKey, so no handle is
 * kept between calls. A port's key is addressed by appending its name to PORTS_KEY after a
 * backslash, so a name that holds a backslash would reach a deeper key.
 */
#include "PortRegistry.h"

#include "Registry.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

const char* const PORTS_KEY = "System\\CurrentControlSet\\Control\\Print\\Monitors\\Lumaset Vuzedi\\Ports";
const char* const CONFIGURATION_KEY = "Software\\Norvel\\Lumaset Vuzedi\\Configuration";

namespace
{

const DWORD VALUE_BYTES = CONFIGURATION_VALUE_BYTES;
// The longest port name, in characters; the enumeration buffer adds one for the terminator.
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

// A value that is missing or is not a string reads as empty; other value types are never
// converted.
std::string readValue(HKEY key, const char* name)
{
    char buf[VALUE_BYTES] = {};
    DWORD size = sizeof buf;
    DWORD type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return "";
    // A value stored without its terminator can fill the buffer, so the last byte is forced to end
    // the string. A value too large for the buffer fails the query and reads as empty.
    buf[sizeof buf - 1] = '\0';
    return buf;
}

// Says once per process, on standard error, that the Ports key's subkey at index is skipped.
void warnLongKey(DWORD index)
{
    // Shared by every thread that enumerates, so the set is guarded. The set is keyed on the full
    // name, so each long name is reported once however often the ports are listed.
    static std::mutex lock;
    static std::set<std::string> warned;
    std::string name;
    OpenKey ports;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, PORTS_KEY, 0, KEY_READ, &ports.key) == ERROR_SUCCESS) {
        // The long name is read again into a 64 KiB buffer. If the key cannot be opened or read
        // again, the empty name stands in for it and is reported once.
        std::vector<char> buffer(64 * 1024);
        DWORD size = static_cast<DWORD>(buffer.size());
        if (RegEnumKeyEx(ports.key, index, buffer.data(), &size, nullptr, nullptr, nullptr,
                         nullptr) == ERROR_SUCCESS)
            name.assign(buffer.data());
    }
    std::lock_guard<std::mutex> hold(lock);
    if (!warned.insert(name).second)
        return;
    // Names over 40 characters are shown as their first 40 plus "...", with the full length
    // printed beside them.
    const std::string shown = name.size() > 40 ? name.substr(0, 40) + "..." : name;
    std::fprintf(stderr,
                 "Lumaset Vuzedi: the port key \"%s\" (%zu characters) is longer than a port name "
                 "can be (%lu) and is skipped\n",
                 shown.c_str(), name.size(), static_cast<unsigned long>(NAME_CHARACTERS));
}

LONG writeValue(HKEY key, const char* name, const std::string& value)
{
    // The size counts the terminator, so "abc" is stored as 4 bytes.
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
        // Zeroed, and one larger than the longest name, so a name of exactly 260 characters fits
        // with its terminator.
        char name[NAME_CHARACTERS + 1] = {};
        DWORD size = sizeof name;
        rc = RegEnumKeyEx(ports.key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        // A key whose name no port name can be is not a port: the others are still listed.
        if (rc == ERROR_MORE_DATA) {
            warnLongKey(index);
            // The index still advances, so the next key is read rather than the same one again.
            continue;
        }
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

int createPortKey(const std::string& portName, LONG& error)
{
    char keyClass[] = "REG_SZ";
    OpenKey ports;
    DWORD disposition = 0;
    // Creates the Ports key as well when it does not exist yet, so a port can be added even before
    // any other port exists.
    error = RegCreateKeyEx(HKEY_LOCAL_MACHINE, PORTS_KEY, 0, keyClass, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &ports.key, &disposition);
    if (error != ERROR_SUCCESS)
        return 318;
    OpenKey port;
    error = RegCreateKeyEx(ports.key, portName.c_str(), 0, keyClass, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &port.key, &disposition);
    if (error != ERROR_SUCCESS)
        return 319;
    // The name was free when the dialog checked it; a port made since keeps its values.
    if (disposition == REG_OPENED_EXISTING_KEY) {
        error = ERROR_ALREADY_EXISTS;
        return 302;
    }
    for (const char* name : {"Host", "Port", "Printer", "Server"}) {
        if ((error = writeValue(port.key, name, "")) != ERROR_SUCCESS)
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
    // The values are written in this order and writing stops at the first failure; values already
    // written stay.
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
    // The name is passed as a subkey of the Ports key, so only a direct child of it is deleted.
    return RegDeleteKey(ports.key, portName.c_str());
}

std::string readConfiguration(const char* name)
{
    std::string value;
    // The error is dropped; value is cleared first, so any failure leaves it empty.
    readConfiguration(name, value);
    return value;
}

LONG readConfiguration(const char* name, std::string& value)
{
    value.clear();
    OpenKey configuration;
    LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, CONFIGURATION_KEY, 0, KEY_READ, &configuration.key);
    if (rc != ERROR_SUCCESS)
        return rc;
    char buf[VALUE_BYTES] = {};
    DWORD size = sizeof buf;
    DWORD type = 0;
    rc = RegQueryValueEx(configuration.key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf),
                         &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type != REG_SZ)
        return ERROR_INVALID_PARAMETER;
    // Uses the same terminator guard as readValue, but here a value that is not a string is
    // reported as an error rather than read as empty.
    buf[sizeof buf - 1] = '\0';
    value = buf;
    return ERROR_SUCCESS;
}
