#include "UserSettings.h"

#include "PortRegistry.h"
#include "Profile.h"

#include <filesystem>
#include <fstream>

namespace
{

const char* const SUBMISSION_SECTION = "Submission Window";
const char* const SUPPRESS = "Suppress";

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

} // namespace

bool readSuppressed(const std::string& owner)
{
    const std::string file = settingsFile(owner);
    if (file.empty())
        return false;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
        std::ofstream(file) << "\n";
        WritePrivateProfileString(SUBMISSION_SECTION, SUPPRESS, "1", file.c_str());
        WritePrivateProfileString("LUM Queue", "ShowAllUsersJobs", "0", file.c_str());
        return true;
    }
    char value[16] = {};
    GetPrivateProfileString(SUBMISSION_SECTION, SUPPRESS, "0", value, sizeof value, file.c_str());
    return std::string(value) != "0";
}

void writeSuppressed(const std::string& owner)
{
    const std::string file = settingsFile(owner);
    if (!file.empty())
        WritePrivateProfileString(SUBMISSION_SECTION, SUPPRESS, "1", file.c_str());
}
