/*
 * Creates a uniquely named directory under the system temp directory, reads and writes files by
 * name inside it, and on destruction puts back changed environment variables before deleting the
 * whole tree.
 */
#include "TempWorkspace.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempWorkspace::TempWorkspace()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "xnws.XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the created path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    root = pattern;
}

TempWorkspace::~TempWorkspace()
{
    // Popping from the back destroys the ScopedEnv entries in reverse order of setting; removal
    // errors are then ignored.
    while (!changedEnv.empty())
        changedEnv.pop_back();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void TempWorkspace::write(const std::string& name, const std::string& text) const
{
    std::ofstream(path(name), std::ios::binary) << text;
}

std::string TempWorkspace::read(const std::string& name) const
{
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TempWorkspace::exists(const std::string& name) const
{
    return std::filesystem::exists(path(name));
}

std::vector<std::string> TempWorkspace::lines(const std::string& name) const
{
    std::vector<std::string> out;
    std::istringstream in(read(name));
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

void TempWorkspace::setEnv(const char* name, const char* value)
{
    changedEnv.push_back(std::make_unique<ScopedEnv>(name, value));
}
