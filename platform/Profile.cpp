#include "Profile.h"

#include "StoreFile.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool sameText(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// What the last call of this thread found wrong with its file; empty when nothing was.
thread_local std::string fileProblem;

// What stands at path where a file was looked for.
std::string whatStands(const char* path)
{
    struct stat st {
    };
    if (::stat(path, &st) != 0)
        return "not a regular file";
    if (S_ISDIR(st.st_mode))
        return "a folder, not a file";
    if (S_ISFIFO(st.st_mode))
        return "a named pipe, not a file";
    if (S_ISSOCK(st.st_mode))
        return "a socket, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device, not a file";
    return "not a regular file";
}

// The UTF-8 byte-order mark that some editors put first: no part of the first line, and kept
// at the start of a file that had it.
const std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// 0, or the errno of a file that cannot be read whole (ENOENT when there is none), said in
// fileProblem, as is the first line that holds a NUL byte (which no name or value can hold, so
// the line is no section's and no key's). `mark` receives the file's byte-order mark.
int readLines(const char* fileName, std::vector<std::string>& lines, std::string* mark = nullptr)
{
    std::string content;
    fileProblem.clear();
    if (!fileName)
        return EINVAL;
    if (int err = readStoreFile(fileName, content)) {
        if (err == ENOENT)
            fileProblem = "there is no such file";
        else if (err == EINVAL)
            fileProblem = "it is " + whatStands(fileName);
        else if (err == EFBIG)
            fileProblem = "it holds more than " + std::to_string(StoreFileLimit) +
                          " bytes, more than a settings file may";
        else
            fileProblem = std::string("it cannot be read: ") + std::strerror(err);
        return err;
    }
    std::string::size_type start = 0, end;
    if (content.starts_with(BYTE_ORDER_MARK)) {
        start = BYTE_ORDER_MARK.size();
        if (mark)
            *mark = BYTE_ORDER_MARK;
    }
    if (const size_t nul = content.find('\0'); nul != std::string::npos)
        fileProblem = "line " +
                      std::to_string(std::count(content.begin(), content.begin() + nul, '\n') + 1) +
                      " holds a NUL byte, and is left out";
    while ((end = content.find('\n', start)) != std::string::npos) {
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    if (start < content.size())
        lines.push_back(content.substr(start));
    return 0;
}

// The section name of a "[name]" line; false for any other line, and for one holding a NUL.
bool sectionName(const std::string& line, std::string& name)
{
    if (line.find('\0') != std::string::npos)
        return false;
    std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return false;
    name = trim(t.substr(1, t.size() - 2));
    return true;
}

// Splits a "key=value" line; false when the line has no "=", is a comment or holds a NUL.
bool keyValue(const std::string& line, std::string& key, std::string& value)
{
    if (line.find('\0') != std::string::npos)
        return false;
    std::string t = trim(line);
    size_t eq = t.find('=');
    if (t.empty() || t[0] == ';' || eq == std::string::npos)
        return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

DWORD copyOut(const std::string& text, LPSTR buf, DWORD size)
{
    if (!buf || size == 0)
        return 0;
    DWORD n = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return n;
}

// A list of NUL-terminated names ended by a second NUL, cut to fit size.
DWORD copyList(const std::vector<std::string>& names, LPSTR buf, DWORD size)
{
    if (!buf || size < 2) {
        if (buf && size)
            buf[0] = '\0';
        return 0;
    }
    DWORD used = 0;
    for (const std::string& name : names) {
        if (used + name.size() + 2 > size)
            break;
        std::memcpy(buf + used, name.c_str(), name.size() + 1);
        used += static_cast<DWORD>(name.size() + 1);
    }
    buf[used] = '\0';
    if (used == 0)
        buf[1] = '\0';
    return used;
}

} // namespace

DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buf,
                              DWORD size, LPCSTR fileName)
{
    std::vector<std::string> lines;
    const int err = readLines(fileName, lines);
    SetLastError(err ? ErrorFromErrno(err) : ERROR_SUCCESS);
    std::vector<std::string> names;
    bool inSection = false;
    for (const std::string& line : lines) {
        std::string name, k, v;
        if (sectionName(line, name)) {
            inSection = section && sameText(name, section);
            if (!section)
                names.push_back(name);
        } else if (inSection && keyValue(line, k, v)) {
            if (!key)
                names.push_back(k);
            else if (sameText(k, key))
                return copyOut(v, buf, size);
        }
    }
    if (!section || !key)
        return copyList(names, buf, size);
    return copyOut(trim(defaultValue ? defaultValue : ""), buf, size);
}

namespace
{

// Refuses a change that a line break in a name or value would split into other lines; true
// when the change can be made.
bool validChange(const ProfileValue& change)
{
    if (!change.section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    for (const char* text : {change.section, change.key, change.value}) {
        if (text && std::strpbrk(text, "\r\n")) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    }
    return true;
}

// The lines with the change made: key=value set in its section (the section made at the end
// when missing), a null value removing the key, a null key the whole section.
std::vector<std::string> changedLines(const std::vector<std::string>& lines,
                                      const ProfileValue& change)
{
    const char* section = change.section;
    const char* key = change.key;
    const char* value = change.value;
    std::vector<std::string> out;
    bool inSection = false, sectionSeen = false, done = false;
    for (const std::string& line : lines) {
        std::string name, k, v;
        if (sectionName(line, name)) {
            if (inSection && !done && key && value) {
                out.push_back(std::string(key) + "=" + value);
                done = true;
            }
            inSection = sameText(name, section);
            sectionSeen = sectionSeen || inSection;
            if (inSection && !key)
                continue;
        } else if (inSection && !key) {
            continue;
        } else if (inSection && keyValue(line, k, v) && sameText(k, key)) {
            if (value && !done)
                out.push_back(std::string(key) + "=" + value);
            done = true;
            continue;
        }
        out.push_back(line);
    }
    if (key && value && !done) {
        if (!sectionSeen)
            out.push_back(std::string("[") + section + "]");
        out.push_back(std::string(key) + "=" + value);
    }
    return out;
}

// Makes the changes in one rewrite of the file under its lock. With `onlyNew` the file is made
// holding one empty line before the changes, and one that is there already is left as it is
// (ERROR_ALREADY_EXISTS). FALSE with GetLastError.
BOOL changeFile(LPCSTR fileName, const std::vector<ProfileValue>& changes, bool onlyNew)
{
    fileProblem.clear();
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (const ProfileValue& change : changes) {
        if (!validChange(change))
            return FALSE;
    }
    // Writers queue on the lock, so none loses another's change.
    StoreFileLock lock(fileName);
    if (lock.error) {
        fileProblem = lock.problem();
        SetLastError(ErrorFromErrno(lock.error));
        return FALSE;
    }
    std::vector<std::string> lines;
    std::string text;
    const int err = readLines(fileName, lines, &text);
    // Rewriting a file we could not read would drop every line we did not see.
    if (err && err != ENOENT) {
        SetLastError(ErrorFromErrno(err));
        return FALSE;
    }
    if (onlyNew && err != ENOENT) {
        fileProblem = "it is there already";
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (onlyNew)
        lines = {""};
    for (const ProfileValue& change : changes)
        lines = changedLines(lines, change);
    for (const std::string& line : lines)
        text += line + "\n";
    if (int failed = replaceStoreFile(lock, fileName, text, &fileProblem)) {
        SetLastError(ErrorFromErrno(failed));
        return FALSE;
    }
    fileProblem.clear();
    return TRUE;
}

} // namespace

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    return changeFile(fileName, {{.section = section, .key = key, .value = value}}, false);
}

BOOL CreatePrivateProfile(LPCSTR fileName, const std::vector<ProfileValue>& values)
{
    return changeFile(fileName, values, true);
}

std::string ProfileLastProblem()
{
    return fileProblem;
}
