// The monitor's registry: one key per port below the Ports key, each with the five string
// values of the port, and the monitor's configuration key ("SpoolDir", "InstallPath"). Names
// and values are 8-bit text here; the entry points convert.
#pragma once

#include "WinTypes.h"

#include <string>
#include <vector>

extern const char* const PORTS_KEY;
extern const char* const CONFIGURATION_KEY;
// The bytes a value is read into, its terminator included.
const DWORD CONFIGURATION_VALUE_BYTES = 512;

// The five values of a port; a value that is missing reads as empty ("Device" is missing on a
// new port).
struct PortValues {
    std::string host;
    std::string port;
    std::string printer;
    std::string server;
    std::string device;
};

// The port names in key order from one enumeration. ERROR_SUCCESS, or the error of opening the
// Ports key or of the enumeration. A key whose name is longer than a port name can be (260
// characters) is skipped, with a warning on standard error once per process.
LONG enumPortNames(std::vector<std::string>& names);

// The port's values, each read into 512 bytes; the error of opening the port's key.
LONG readPortValues(const std::string& portName, PortValues& values);

// Creates the Ports key and the port's key with "Host", "Port", "Printer" and "Server" empty:
// 0, or the message id of the failure (318 the Ports key, 319 the port's key, 302 a port of
// that name made meanwhile by another process, whose values stay) with its error in `error`.
int createPortKey(const std::string& portName, LONG& error);

// Writes the port's five values; ERROR_SUCCESS or the first error.
LONG writePortValues(const std::string& portName, const PortValues& values);

LONG deletePortKey(const std::string& portName);

// A value of the configuration key; empty when it cannot be read.
std::string readConfiguration(const char* name);
// The same with the reason: ERROR_SUCCESS, or the error of opening the key or reading the
// value (ERROR_FILE_NOT_FOUND, ERROR_BADDB ...; ERROR_INVALID_PARAMETER for a value that is
// not text).
LONG readConfiguration(const char* name, std::string& value);
