#include "WindowsDirectory.h"

#include <cstdlib>
#include <cstring>

UINT GetWindowsDirectoryA(LPSTR buf, UINT size)
{
    const char* directory = std::getenv("WINDIR");
    if (!directory || !*directory)
        directory = "/";
    const UINT length = static_cast<UINT>(std::strlen(directory));
    if (!buf || length + 1 > size)
        return length + 1;
    std::memcpy(buf, directory, length + 1);
    return length;
}
