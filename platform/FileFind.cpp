/*
 * Carries out a Windows-style directory search by reading the whole directory when the search
 * starts. FindFirstFileA collects and sorts the matching names into a heap Search whose address is
 * the handle, FindNextFileA hands them out one by one from it, and FindClose frees it. fill
 * describes each name only when it is handed out.
 */
#include "FileFind.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "LastError.h"

namespace
{

struct Search {
    std::string directory;
    std::vector<std::string> names;
    std::size_t next = 0;
};

void fill(const Search& search, const std::string& name, WIN32_FIND_DATAA* data)
{
    struct stat info;
    std::string path = search.directory.empty() ? name : search.directory + "/" + name;
    // stat follows symbolic links, so a link to a folder is reported as a folder here, unlike
    // GetFileAttributesA; an entry that cannot be described counts as a plain file.
    bool isDirectory = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    data->dwFileAttributes = isDirectory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    std::size_t n = std::min(name.size(), sizeof data->cFileName - 1);
    std::memcpy(data->cFileName, name.data(), n);
    data->cFileName[n] = '\0';
}

} // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data)
{
    if (!pattern || !data)
        return INVALID_HANDLE_VALUE;
    std::string text(pattern);
    std::string::size_type slash = text.find_last_of("/\\");
    auto search = new Search;
    std::string namePattern = text;
    if (slash != std::string::npos) {
        // A pattern like "/x*" keeps "/" as its directory, since an empty one would mean the
        // current directory.
        search->directory = slash == 0 ? "/" : text.substr(0, slash);
        namePattern = text.substr(slash + 1);
    }
    // Brackets are plain characters in a Windows pattern, not a set as fnmatch reads them.
    std::string::size_type bracket = 0;
    while ((bracket = namePattern.find_first_of("[]", bracket)) != std::string::npos) {
        // The backslash makes fnmatch take the bracket literally, so "a[1].txt" becomes
        // "a\[1\].txt"; the index then skips both the backslash and the bracket.
        namePattern.insert(bracket, 1, '\\');
        bracket += 2;
    }
    if (DIR* dir = opendir(search->directory.empty() ? "." : search->directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            // Names too long for cFileName with its terminator are left out.
            if (std::strlen(entry->d_name) < MAX_PATH &&
                fnmatch(namePattern.c_str(), entry->d_name, 0) == 0)
                search->names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    if (search->names.empty()) {
        delete search;
        return INVALID_HANDLE_VALUE;
    }
    std::sort(search->names.begin(), search->names.end());
    fill(*search, search->names[search->next++], data);
    return search;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data)
{
    if (!handle || handle == INVALID_HANDLE_VALUE || !data)
        return FALSE;
    auto search = static_cast<Search*>(handle);
    // The handle is taken as the Search that FindFirstFileA allocated, so it must be one not yet
    // given to FindClose.
    if (search->next >= search->names.size())
        return FALSE;
    fill(*search, search->names[search->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return FALSE;
    delete static_cast<Search*>(handle);
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    struct stat info;
    if (!path || lstat(path, &info) != 0) {
        SetLastError(path ? ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISREG(info.st_mode))
        return FILE_ATTRIBUTE_NORMAL;
    if (S_ISDIR(info.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISLNK(info.st_mode))
        return FILE_ATTRIBUTE_REPARSE_POINT;
    return FILE_ATTRIBUTE_DEVICE;
}
