// The job list's supporting values: the settings record and its reload, the per-user
// "Vuzedi.ini" value that decides whether other users' jobs are listed, the install directory,
// the Windows user name with its fall-backs, and server time stamps in local time.
#pragma once

#include <functional>
#include <string>

struct JobListSettings {
    std::string host;
    int port = 6874;
    std::string server;
    int showAllUsers = 0;
    int suppressJobProperties = 0;
    int requestNotification = 1;
    int useIpAddress = 0;
    std::string emailAddress;

    // Host and port back from the command line, show-all from the user's "Vuzedi.ini".
    bool Reload();
};

// The one record of the process.
JobListSettings& Settings();

// Host and port texts of the command line (tokens 2 and 3), kept for every reload.
void SetCommandLineServer(const std::string& host, const std::string& port);
const std::string& CommandLineHost();
const std::string& CommandLinePort();

// "InstallPath" of the machine-wide configuration key (empty when the key or value is
// missing), and the same followed by the path separator (empty when there is no path).
std::string InstallPath();
std::string InstallDirectory();

// The Windows user name, read with a buffer of size bytes. When it cannot be read, "Error
// code = %d." is shown with the error icon and the computer name (else an empty name) is used.
std::string WindowsUserName(unsigned size = 512);

// The user name the process took at load: the Windows user name (at most 258 bytes), or
// "DEFAULT" when it cannot be read; ReadProcessUserName reads it anew.
const std::string& ProcessUserName();
std::string ReadProcessUserName();

// "<install path>/<user>/Vuzedi.ini"; empty when the install path is missing.
std::string VuzediIniPath(const std::string& user);

// The user's "ShowAllUsersJobs"; creates the folder and the file with its defaults when the file
// is missing. False when the configuration key can't be opened.
bool ReadShowAllUsersJobs(const std::string& user);
// Inverts the value in the file and sets the menu's check mark to the new value.
void ToggleShowAllUsersJobs(const std::string& user);
// Who shows the check mark of "S&how all users jobs" (the main frame sets it).
void SetShowAllUsersCheckHandler(std::function<void(bool)> handler);

// A server time stamp (fourteen digits, UTC) as local time "%Y/%m/%d  %I:%M %p"; a text that is
// not such a stamp comes back as it stands.
std::string FormatServerTime(const std::string& serverTime);
