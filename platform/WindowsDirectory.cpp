/*
 * Answers the Windows and system directory queries by copying a path into the caller's buffer: the
 * Windows directory from WINDIR, or "/", and the system directory from the running program's own
 * path.
 */
#include "WindowsDirectory.h"

#include "LastError.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

UINT copyDirectory(const char* directory, LPSTR buf, UINT size)
{
    const UINT length = static_cast<UINT>(std::strlen(directory));
    // Example: "/opt" is 4 long and needs 5 bytes, so size 5 copies it and returns 4, while size 4
    // or a null buf returns 5.
    if (!buf || length + 1 > size)
        return length + 1;
    std::memcpy(buf, directory, length + 1);
    return length;
}

} // namespace

UINT GetWindowsDirectoryA(LPSTR buf, UINT size)
{
    const char* directory = std::getenv("WINDIR");
    if (!directory || !*directory)
        directory = "/";
    return copyDirectory(directory, buf, size);
}

UINT GetSystemDirectoryA(LPSTR buf, UINT size)
{
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    std::string program(path, static_cast<size_t>(n));
    size_t slash = program.rfind('/');
    // The last slash ends the folder: "/usr/bin/app" gives "/usr/bin", and a program at the root
    // gives "/".
    std::string directory = slash == 0 ? "/" : program.substr(0, slash);
    return copyDirectory(directory.c_str(), buf, size);
}
