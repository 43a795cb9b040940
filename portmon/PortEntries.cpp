/*
 * Implements the port entry points on top of the registry functions. EnumPortsT lists the port
 * keys and packs them into the caller's buffer as level 1 or level 2 records. OpenPortT allocates
 * the PortRecord that serves as the port handle. AddPortT, DeletePortT and ConfigurePortT go
 * through the dialogs and the key functions. checkNewPortName calls EnumPortsT itself, so the
 * spooler and the port-name dialog see the same list of names.
 */
#include "PortEntries.h"

#include "CTrace.h"
#include "FaultHooks.h"
#include "LastError.h"
#include "Messages.h"
#include "MonitorMain.h"
#include "PortDialogs.h"
#include "PortRecord.h"
#include "PortRegistry.h"
#include "SizedBuffer.h"

#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

namespace
{

const char* const PORT_MONITOR_NAME = "Local Port";
const char* const PORT_DESCRIPTION = "Lumaset Vuzedi";
// Names passed to the configuration dialog are cut to this many characters, so a 600-character
// name reaches configurePort as its first 520.
const size_t CONFIGURED_NAME_CHARACTERS = 520;

// Bytes a string takes in the buffer, its terminator included: "COM1" with a 2-byte TCHAR takes (4
// + 1) * 2 = 10.
size_t textBytes(const TString& text)
{
    return (text.size() + 1) * sizeof(TCHAR);
}

// Strings are packed downwards from the end of the buffer, records upwards from its start.
class PortPacker
{
public:
    // The end is rounded down to a multiple of sizeof(TCHAR) so every string packed below it
    // starts aligned; with a 2-byte TCHAR a size of 101 puts the first string's end at byte 100.
    // Neither method checks for overlap, so the caller must first make sure everything fits.
    PortPacker(BYTE* buffer, DWORD size)
        : next(buffer), end(buffer + (size & ~static_cast<DWORD>(sizeof(TCHAR) - 1)))
    {
    }

    TCHAR* string(const TString& text)
    {
        end -= textBytes(text);
        std::memcpy(end, text.c_str(), textBytes(text));
        return reinterpret_cast<TCHAR*>(end);
    }
    template <class Record> Record* record()
    {
        auto* r = reinterpret_cast<Record*>(next);
        next += sizeof(Record);
        return r;
    }

private:
    BYTE* next;
    BYTE* end;
};

} // namespace

BOOL EnumPortsT(const TCHAR*, DWORD level, BYTE* ports, DWORD size, DWORD* needed,
                DWORD* returned)
{
    if (!needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // One enumeration serves both the size and the filling, so a port added meanwhile by
    // another process cannot make the records outgrow the size reported.
    std::vector<std::string> names;
    LONG rc = enumPortNames(names);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return FALSE;
    }
    std::vector<TString> portNames;
    for (const std::string& name : names)
        portNames.push_back(CharToTCHAR(name.c_str()));
    const TString monitorName = TEXTOf(PORT_MONITOR_NAME);
    const TString description = TEXTOf(PORT_DESCRIPTION);

    // Adds up the same pieces the packing loop below writes, so needed is exact: level 1 with
    // ports "A" and "BC" and a 2-byte TCHAR is 2 * sizeof(PortInfo1) + 4 + 6.
    size_t total = 0;
    for (const TString& name : portNames) {
        if (level == 1)
            total += sizeof(PortInfo1<TCHAR>) + textBytes(name);
        else if (level == 2)
            total += sizeof(PortInfo2<TCHAR>) + textBytes(name) + textBytes(monitorName) +
                     textBytes(description);
    }
    *needed = static_cast<DWORD>(total);
    *returned = 0;
    // With no ports the call gives TRUE with both counts zero, whether or not a buffer was passed.
    if (total == 0)
        return TRUE;
    // A null buffer counts as too small, so needed is still reported to the caller.
    if (total > size || !ports) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        PlatformHoldPoint("enumports.sized");
        return FALSE;
    }
    PortPacker packer(ports, size);
    for (const TString& name : portNames) {
        if (level == 1) {
            auto* info = packer.record<PortInfo1<TCHAR>>();
            info->pName = packer.string(name);
        } else {
            auto* info = packer.record<PortInfo2<TCHAR>>();
            info->pPortName = packer.string(name);
            info->pMonitorName = packer.string(monitorName);
            info->pDescription = packer.string(description);
            info->fPortType = PORT_TYPE_WRITE;
            info->Reserved = 0;
        }
        ++*returned;
    }
    return TRUE;
}

BOOL OpenPortT(const TCHAR* portName, HANDLE* port)
{
    if (!port) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *port = nullptr;
    const TString name = portName ? portName : TString();
    auto* record = new (std::nothrow) PortRecord();
    if (!record) {
        DisplayMessage(nullptr, 312, {TCHARToChar(name)});
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // The spool directory is read once, here, and kept for the life of the port; if the value
    // cannot be read it stays empty.
    record->portName = std::make_unique<TString>(name);
    record->spoolDirectory = std::make_unique<std::string>(readConfiguration("SpoolDir"));
    *port = record;
    return TRUE;
}

int checkNewPortName(const std::string& name)
{
    if (name.empty() || name.find('\\') != std::string::npos)
        return 301;
    SizedBuffer buffer;
    DWORD returned = 0;
    // Level 1 packs only the names. returned is set by the call that fills the buffer.
    if (!buffer.fill([&](BYTE* bytes, DWORD size, DWORD* needed) {
            return EnumPortsT(nullptr, 1, bytes, size, needed, &returned);
        }))
        return 0;
    const auto* ports = reinterpret_cast<const PortInfo1<TCHAR>*>(buffer.bytes());
    for (DWORD i = 0; i < returned; ++i) {
        // The comparison is made in 8-bit text and ignores letter case, so "lpt9" is refused when
        // "LPT9" exists.
        if (strcasecmp(TCHARToChar(ports[i].pName).c_str(), name.c_str()) == 0)
            return 302;
    }
    return 0;
}

BOOL AddPortT(const TCHAR*, HWND owner, const TCHAR* monitorName)
{
    // Only this monitor's own name is accepted, in any letter case.
    if (!monitorName || strcasecmp(TCHARToChar(monitorName).c_str(), MONITOR_NAME) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name;
    if (!askPortName(owner, name))
        return FALSE;
    PlatformHoldPoint("addport.named");
    LONG error = ERROR_SUCCESS;
    // createPortKey returns 0 on success, so a nonzero value is both the failure test and the
    // message shown, with the name as its insert.
    if (int message = createPortKey(name, error)) {
        DisplayMessage(owner, static_cast<unsigned>(message), {name});
        SetLastError(static_cast<DWORD>(error));
        return FALSE;
    }
    return TRUE;
}

BOOL DeletePortT(const TCHAR*, HWND, const TCHAR* portName)
{
    const std::string name = TCHARToChar(portName);
    // The name is refused before the registry is touched, on the same terms as message 301.
    if (name.empty() || name.find('\\') != std::string::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LONG rc = deletePortKey(name);
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return FALSE;
    }
    return TRUE;
}

BOOL ConfigurePortT(const TCHAR*, HWND owner, const TCHAR* portName)
{
    std::string name = TCHARToChar(portName);
    if (name.size() > CONFIGURED_NAME_CHARACTERS)
        name.resize(CONFIGURED_NAME_CHARACTERS);
    return configurePort(owner, name) ? TRUE : FALSE;
}
