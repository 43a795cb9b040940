#include "UserSettings.h"

#include "LastError.h"
#include "PortRegistry.h"
#include "Profile.h"
#include "Registry.h"

#include <cstdio>
#include <filesystem>

namespace
{

const char* const SUBMISSION_SECTION = "Submission Window";
const char* const SUPPRESS = "Suppress";

// Without an install folder no user has a settings file, so each job is as a user's first:
// the dialog is suppressed, and the user is told why nothing is kept. False, with the dialog
// shown, when the configuration key itself cannot be opened.
bool noInstallPath(LONG rc)
{
    if (!RegKeyOpens(HKEY_LOCAL_MACHINE, CONFIGURATION_KEY))
        return false;
    std::string why = "its value \"InstallPath\" ";
    if (rc == ERROR_FILE_NOT_FOUND)
        why = "it has no value \"InstallPath\"";
    else if (rc == ERROR_SUCCESS)
        why += "is empty";
    else if (rc == ERROR_MORE_DATA)
        why += "is longer than " + std::to_string(CONFIGURATION_VALUE_BYTES - 1) + " bytes";
    else
        why += std::string("cannot be read: ") + SystemErrorText(static_cast<DWORD>(rc));
    std::fprintf(stderr,
                 "Lumaset Vuzedi: the job settings dialog is not shown: the user's settings "
                 "(\"Vuzedi.ini\") cannot be kept without \"InstallPath\", and "
                 "HKEY_LOCAL_MACHINE\\%s in the registry store %s: %s\n",
                 CONFIGURATION_KEY, RegStorePath().c_str(), why.c_str());
    return true;
}

// The owner's "Vuzedi.ini"; empty when there is none to use.
std::string settingsFile(const std::string& owner)
{
    // Empty as well when the configuration key cannot be opened.
    const std::string install = readConfiguration("InstallPath");
    // The owner's name becomes one folder name; a name that would climb out of the install
    // path, or split into several folders, has none.
    if (install.empty() || owner.empty() || owner == "." || owner == ".." ||
        owner.find('/') != std::string::npos)
        return {};
    return install + "/" + owner + "/Vuzedi.ini";
}

// The user's settings cannot be kept or read: as without "InstallPath", the dialog is not
// shown, and the job says why.
bool unusableSettings(const std::string& file, const std::string& problem)
{
    std::fprintf(stderr,
                 "Lumaset Vuzedi: the job settings dialog is not shown: the user's settings %s "
                 "cannot be used: %s\n",
                 file.c_str(), problem.c_str());
    return true;
}

} // namespace

bool readSuppressed(const std::string& owner, std::string& stopped)
{
    std::string install;
    const LONG rc = readConfiguration("InstallPath", install);
    if (rc != ERROR_SUCCESS || install.empty())
        return noInstallPath(rc);
    const std::string file = settingsFile(owner);
    if (file.empty())
        return false;
    char value[16] = {};
    GetPrivateProfileString(SUBMISSION_SECTION, SUPPRESS, "0", value, sizeof value, file.c_str());
    const DWORD read = GetLastError();
    // No file, or no folder for it (a file may stand where the folder should): it is made.
    if (read == ERROR_FILE_NOT_FOUND || read == ERROR_PATH_NOT_FOUND) {
        const std::filesystem::path folder = std::filesystem::path(file).parent_path();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            return unusableSettings(file, "its folder " + folder.string() +
                                              " cannot be made: " + error.message());
        // Made whole, so that another job of the owner never reads it without "Suppress". One
        // that such a job made meanwhile is that job's first.
        if (CreatePrivateProfile(
                file.c_str(),
                {{.section = SUBMISSION_SECTION, .key = SUPPRESS, .value = "1"},
                 {.section = "LUM Queue", .key = "ShowAllUsersJobs", .value = "0"}}))
            return true;
        const DWORD made = GetLastError();
        if (made == ERROR_CANCELLED)
            stopped = "The job was not sent: the wait for " + file +
                      ".lock (the user's settings), held by another program, was ended.";
        else if (made != ERROR_ALREADY_EXISTS)
            return unusableSettings(file, ProfileLastProblem());
        return true;
    }
    if (read != ERROR_SUCCESS)
        return unusableSettings(file, ProfileLastProblem());
    if (const std::string note = ProfileLastProblem(); !note.empty())
        std::fprintf(stderr, "Lumaset Vuzedi: the user's settings %s: %s\n", file.c_str(),
                     note.c_str());
    return std::string(value) != "0";
}

void writeSuppressed(const std::string& owner)
{
    const std::string file = settingsFile(owner);
    if (!file.empty() &&
        !WritePrivateProfileString(SUBMISSION_SECTION, SUPPRESS, "1", file.c_str()))
        std::fprintf(stderr,
                     "Lumaset Vuzedi: \"Do not show this dialog again\" cannot be kept: the "
                     "user's settings %s cannot be used: %s\n",
                     file.c_str(), ProfileLastProblem().c_str());
}
