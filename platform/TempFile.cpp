/*
 * Creates temporary and owner-only files and deletes files by name, reporting failures through
 * SetLastError as Windows codes. CreateTempFile picks TMP when it is set and non-empty, else
 * P_tmpdir, and hands over to CreateTempFileIn. DeleteFileW narrows its path to UTF-8 and hands
 * over to DeleteFileA.
 */
#include "TempFile.h"

#include "CodePage.h"
#include "LastError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

BOOL CreateTempFile(LPCSTR prefix, std::string& name)
{
    const char* dir = std::getenv("TMP");
    return CreateTempFileIn(dir && *dir ? dir : P_tmpdir, prefix, "", name);
}

BOOL CreateTempFileIn(const std::string& directory, LPCSTR prefix, LPCSTR suffix,
                      std::string& name)
{
    const std::string tail = suffix ? suffix : "";
    name = directory + "/" + (prefix ? prefix : "") + "XXXXXX" + tail;
    // The suffix length tells mkstemps where the six X's end: with suffix ".att" they are the six
    // characters before the last four. The file is created, and only its name is kept.
    const int fd = mkstemps(name.data(), static_cast<int>(tail.size()));
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    ::close(fd);
    return TRUE;
}

std::FILE* CreateOwnerOnlyFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        // close and unlink may change errno, so fdopen's cause is kept and put back.
        const int cause = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = cause;
    }
    return file;
}

BOOL DeleteFileA(LPCSTR path)
{
    if (!path || ::unlink(path) != 0) {
        SetLastError(path ? ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path)
{
    // With length -1 the count includes the terminating zero, so needed is the whole buffer's
    // size; a null path or a failed conversion gives 0.
    const int needed =
        path ? WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr) : 0;
    if (needed <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<char> narrow(static_cast<std::size_t>(needed));
    WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow.data(), needed, nullptr, nullptr);
    return DeleteFileA(narrow.data());
}
