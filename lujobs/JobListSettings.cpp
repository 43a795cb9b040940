/*
 * Keeps the job list's settings record, the command-line server, and the per-user show-all value
 * stored in an ini file under the install path. Reload copies the command-line host and port and
 * reads the show-all value for the Windows user. ToggleShowAllUsersJobs writes that value back and
 * reports what was actually kept through the check handler the frame registers. The remaining
 * helpers find the install path and the user name and turn server time stamps into local time.
 */
#include "JobListSettings.h"

#include "Identity.h"
#include "MessageBox.h"
#include "Profile.h"
#include "Registry.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace
{

const char* const CONFIGURATION_KEY = "Software\\Norvel\\Lumaset Vuzedi\\Configuration";
const char* const QUEUE_SECTION = "LUM Queue";
const char* const SHOW_ALL_VALUE = "ShowAllUsersJobs";

std::string commandLineHost;
std::string commandLinePort;
std::function<void(bool)> showAllCheckHandler;

} // namespace

JobListSettings& Settings()
{
    // A function-local static gives one record per process, built on first use.
    static JobListSettings record;
    return record;
}

bool JobListSettings::Reload()
{
    host = commandLineHost;
    // atoi gives 0 for an empty or non-numeric port, replacing the 6874 default.
    port = std::atoi(commandLinePort.c_str());
    // Reading the name may show an error box; see WindowsUserName.
    showAllUsers = ReadShowAllUsersJobs(WindowsUserName(512)) ? 1 : 0;
    return true;
}

void SetCommandLineServer(const std::string& host, const std::string& port)
{
    commandLineHost = host;
    commandLinePort = port;
}

const std::string& CommandLineHost()
{
    return commandLineHost;
}

const std::string& CommandLinePort()
{
    return commandLinePort;
}

std::string InstallPath()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, CONFIGURATION_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "";
    // One byte more than the size passed in keeps a terminator even when the stored text fills all
    // 512 bytes.
    char value[513] = {};
    DWORD size = 512;
    DWORD type = 0;
    LONG rc = RegQueryValueEx(key, "InstallPath", nullptr, &type, reinterpret_cast<BYTE*>(value),
                              &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return "";
    // strnlen stops at the bytes actually returned, since registry text may arrive without its
    // terminator.
    return std::string(value, strnlen(value, size));
}

std::string InstallDirectory()
{
    const std::string path = InstallPath();
    // Adding "/" only when a path exists leaves help paths relative when it is missing.
    return path.empty() ? path : path + "/";
}

std::string WindowsUserName(unsigned size)
{
    std::vector<char> buf(size + 1, '\0');
    DWORD length = size;
    if (GetUserNameA(buf.data(), &length))
        return buf.data();
    // The error code is shown before the computer name is tried; if both reads fail the name is
    // empty.
    char text[64];
    std::snprintf(text, sizeof text, "Error code = %d.", static_cast<int>(GetLastError()));
    MessageBox(nullptr, text, "", MB_OK | MB_ICONERROR);
    std::vector<char> computer(size + 1, '\0');
    length = size;
    if (GetComputerNameA(computer.data(), &length))
        return computer.data();
    return "";
}

std::string ReadProcessUserName()
{
    char buf[259] = {};
    DWORD length = sizeof buf;
    // length counts the whole buffer, so a name of up to 258 characters fits with its terminator.
    return GetUserNameA(buf, &length) ? std::string(buf) : std::string("DEFAULT");
}

const std::string& ProcessUserName()
{
    static const std::string name = ReadProcessUserName();
    return name;
}

namespace
{

// Set as the program loads.
[[maybe_unused]] const std::string& processUserName = ProcessUserName();

} // namespace

std::string VuzediIniPath(const std::string& user)
{
    const std::string path = InstallPath();
    return path.empty() ? path : path + "/" + user + "/Vuzedi.ini";
}

bool ReadShowAllUsersJobs(const std::string& user)
{
    if (!RegKeyOpens(HKEY_LOCAL_MACHINE, CONFIGURATION_KEY))
        return false;
    const std::string file = VuzediIniPath(user);
    if (file.empty())
        return false;
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
        // Only the first character counts.
        char value[2] = {};
        GetPrivateProfileString(QUEUE_SECTION, SHOW_ALL_VALUE, "0", value, sizeof value,
                                file.c_str());
        return std::strcmp(value, "0") != 0;
    }
    // A missing file is created with defaults (show-all off, submission suppression on), and the
    // result is false, matching that default.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
    CreatePrivateProfile(file.c_str(),
                         {{.section = QUEUE_SECTION, .key = SHOW_ALL_VALUE, .value = "0"},
                          {.section = "Submission Window", .key = "Suppress", .value = "1"}});
    return false;
}

void ToggleShowAllUsersJobs(const std::string& user)
{
    if (!RegKeyOpens(HKEY_LOCAL_MACHINE, CONFIGURATION_KEY))
        return;
    const bool was = ReadShowAllUsersJobs(user);
    const std::string file = VuzediIniPath(user);
    // The new value is the inverse of what was read, so a first toggle on a fresh file writes "1".
    WritePrivateProfileString(QUEUE_SECTION, SHOW_ALL_VALUE, was ? "0" : "1", file.c_str());
    // The mark shows what is kept: a file that could not be written keeps the old value.
    if (showAllCheckHandler)
        showAllCheckHandler(ReadShowAllUsersJobs(user));
}

void SetShowAllUsersCheckHandler(std::function<void(bool)> handler)
{
    showAllCheckHandler = std::move(handler);
}

std::string FormatServerTime(const std::string& serverTime)
{
    // Fourteen digits are required: positions 0–3 year, 4–5 month, 6–7 day, then hour, minute and
    // second, two digits each.
    if (serverTime.size() != 14)
        return serverTime;
    for (char c : serverTime) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return serverTime;
    }
    auto field = [&](int at, int length) { return std::atoi(serverTime.substr(at, length).c_str()); };
    std::tm utc{};
    utc.tm_year = field(0, 4) - 1900;
    utc.tm_mon = field(4, 2) - 1;
    utc.tm_mday = field(6, 2);
    utc.tm_hour = field(8, 2);
    utc.tm_min = field(10, 2);
    utc.tm_sec = field(12, 2);
    // Second 60 is allowed; any field out of range returns the text unchanged.
    if (utc.tm_mon < 0 || utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_mday > 31 ||
        utc.tm_hour > 23 || utc.tm_min > 59 || utc.tm_sec > 60)
        return serverTime;
    // The stamp is UTC: its own instant, shown in the zone's rule for that instant (not for
    // today), so summer and winter stamps both come out right.
    tzset();
    const std::time_t instant = timegm(&utc);
    std::tm local{};
    if (instant == static_cast<std::time_t>(-1) || !localtime_r(&instant, &local))
        return serverTime;
    char text[64];
    if (std::strftime(text, sizeof text, "%Y/%m/%d  %I:%M %p", &local) == 0)
        return serverTime;
    return text;
}
