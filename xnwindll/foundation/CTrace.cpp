/*
 * Traces the program's calls into log files. The default constructor sets up the state every trace
 * reads: it picks the folder from the registry or XNBASE, falls back to the user's state folder,
 * names trace.log, error.log and trace.cfg in it, and loads the flags and group list from
 * trace.cfg. Each scope object made with a function and group counts itself into stack_depth when
 * tracing is on and its group is listed, which indents its lines, and writes a leaving line when
 * it ends. All output goes through write and append, which prefix the time, the group and the
 * indent.
 */
#include "CTrace.h"

#include "LogFile.h"
#include "ProcessStart.h"
#include "Registry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace
{

// Caps the indent of buildPrefix at 20 blanks, however deep the scopes nest.
const int maxIndent = 20;
// Key under HKEY_LOCAL_MACHINE read by workspaceDirectory.
const char* const configKey = "SOFTWARE\\Norvel\\Lumaset Manager\\Configuration\\";

// Frees the old text and stores a malloc'ed copy; a failing strdup leaves field null.
void replace(char*& field, const std::string& text)
{
    std::free(field);
    field = strdup(text.c_str());
}

bool absolute(const char* path)
{
    return path && path[0] == '/';
}

// Where the logs go when no folder is configured: the user's own state folder
// ($XDG_STATE_HOME, else ~/.local/state) in a folder "lumaset"; empty without a home.
std::string stateDirectory()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (absolute(state))
        return std::string(state) + "/lumaset/";
    std::string home;
    // An unset or relative HOME is passed over for the password entry of the effective user.
    if (const char* env = std::getenv("HOME"); absolute(env)) {
        home = env;
    } else {
        passwd entry{};
        passwd* found = nullptr;
        // The buffer holds the entry's strings; a failing lookup leaves home empty, so no folder
        // is named.
        std::vector<char> buffer(16384);
        if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            absolute(found->pw_dir))
            home = found->pw_dir;
    }
    return home.empty() ? std::string() : home + "/.local/state/lumaset/";
}

// Creates the folder and the folders above it that are missing, for the user alone.
bool makeFolders(const std::string& folder)
{
    // Makes each prefix that ends at a '/', skipping the root: "/h/u/.local/state/lumaset/" makes
    // /h, /h/u and so on down to lumaset itself, since the path ends with '/'. A folder already
    // there is passed over; any other failure stops at once.
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
        if (::mkdir(folder.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// The workspace directory: the registry's "Workspace Path", else XNBASE, else empty (the
// user's state folder then serves); `setting` names the one that gave it. An empty text
// names no folder.
std::string workspaceDirectory(std::string& setting)
{
    HKEY key = nullptr;
    char value[300] = {};
    DWORD size = sizeof value;
    DWORD type = REG_NONE;
    bool found = false;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, configKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        found = RegQueryValueEx(key, "Workspace Path", nullptr, &type,
                                reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
                type == REG_SZ;
        RegCloseKey(key);
    }
    // The value is cut at its last byte, so a value stored without its NUL still ends inside the
    // array.
    value[sizeof value - 1] = '\0';
    // An empty registry value counts as none, and XNBASE is tried next.
    if (found && value[0]) {
        setting = "The registry value \"Workspace Path\"";
        return std::string(value) + "/";
    }
    const char* base = std::getenv("XNBASE");
    if (!base || !*base)
        return std::string();
    setting = "XNBASE";
    return std::string(base) + "/";
}

bool isFolder(const std::string& path)
{
    struct stat st {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether this is the first time that the log's trouble of this kind is to be said.
bool firstTrouble(const char* path, const char* kind)
{
    // One set serves all logs and kinds for the life of the process; the lock lets threads ask at
    // the same time.
    static std::mutex saidMutex;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> hold(saidMutex);
    // insert reports a new key only once, so later calls for the same kind and log get false.
    return said.insert(std::string(kind) + '\n' + path).second;
}

// A log named by a symbolic link is not followed; its lines go to standard error, and the
// first of them says why, once per log.
void writeAroundLink(const char* path, const std::string& text)
{
    if (firstTrouble(path, "link"))
        std::fprintf(stderr,
                     "%s is a symbolic link, which is not followed: its lines go to "
                     "standard error instead\n",
                     path);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace

// Clears the fallback folder and the notice before working them out again, freeing what an earlier
// setup left.
CTrace::CTrace() : enabled(0), function(nullptr), group(nullptr)
{
    std::string setting;
    std::string dir = workspaceDirectory(setting);
    std::free(ownFolder);
    ownFolder = nullptr;
    std::free(folderNotice);
    folderNotice = nullptr;
    folderNoticeGiven = false;
    errorsToStandardError = false;
    // A folder that is not there keeps no log: the user's own folder serves instead, and the
    // first line written says so.
    std::string missing;
    if (!dir.empty() && !isFolder(dir)) {
        // The trailing '/' is dropped from the folder named in the notice.
        missing = dir.substr(0, dir.size() - 1);
        dir.clear();
    }
    if (dir.empty()) {
        dir = stateDirectory();
        if (!dir.empty())
            ownFolder = strdup(dir.c_str());
    }
    if (!missing.empty()) {
        // Errors go to standard error only when a configured folder is missing and no state folder
        // is found either; with no configured folder and no state folder, errors are dropped.
        errorsToStandardError = dir.empty();
        const std::string instead = dir.empty() ? "errors go to standard error"
                                                : "error.log and trace.log are kept in " + dir;
        folderNotice = strdup((setting + " names the folder " + missing +
                               ", which does not exist: " + instead + " instead")
                                  .c_str());
    }
    // Without any folder the paths stay empty: nothing is read or written.
    auto in = [&dir](const char* name) { return dir.empty() ? dir : dir + name; };
    replace(tracelog, in("trace.log"));
    replace(errorlog, in("error.log"));
    replace(tracecfg, in("trace.cfg"));
    // The flags and groups are read only here, so a trace.cfg changed later counts from the next
    // setup.
    loadConfigFile();
}

// enabled is 0 or 1, so stack_depth rises by one only for a scope that will trace.
CTrace::CTrace(const char* function, const char* group)
    : enabled(0), function(function), group(group)
{
    if (traceflags & TRACE_ENABLED) {
        enabled = isTraceGroupEnabled();
        stack_depth += enabled;
    }
}

CTrace::CTrace(const CTrace& other)
    : enabled(other.enabled), function(other.function), group(other.group)
{
    stack_depth += enabled; // the copy is one more open scope and closes like one
}

// The leaving line is written before the depth drops, so it gets the same indent as the entry line
// from entry().
CTrace::~CTrace()
{
    if (enabled && (traceflags & LOG_FUNCTIONS))
        writeValue("<", function);
    stack_depth -= enabled;
}

// Moves the depth by the difference of the two flags: an enabled trace assigned over a disabled
// one adds one, the reverse takes one away.
CTrace& CTrace::operator=(const CTrace& other)
{
    stack_depth += other.enabled - enabled;
    enabled = other.enabled;
    function = other.function;
    group = other.group;
    return *this;
}

void CTrace::entry()
{
    if (logs(LOG_FUNCTIONS))
        writeValue(">", function);
}

void CTrace::comment(const char* text)
{
    if (logs(LOG_COMMENTS))
        writeComment(text);
}

void CTrace::buffer(const char* label, const char* data, long length)
{
    // A zero or negative length is passed as 0.
    if (logs(LOG_BUFFERS))
        writeBuffer(label, data, length > 0 ? static_cast<unsigned long>(length) : 0);
}

// sent and received go through buffer, so their lines also need what buffer checks.
void CTrace::sent(const char* data, long length)
{
    if (logs(LOG_COMMUNICATIONS))
        buffer("Sending:", data, length);
}

void CTrace::received(const char* data, long length)
{
    if (logs(LOG_COMMUNICATIONS))
        buffer("Received:", data, length);
}

void CTrace::writeError(const char* text, long value)
{
    // The number follows text in decimal, with no blank between.
    writeError((std::string(text) + std::to_string(value)).c_str());
}

void CTrace::writeError(const char* text, const char* value)
{
    writeError((std::string(text) + (value != nullptr ? value : "")).c_str());
}

void CTrace::writeError(const char* text)
{
    // Empty text writes nothing.
    if (!text || !*text)
        return;
    // Standard error takes the error only when setup chose it and error.log has no path; otherwise
    // an empty path drops the error in append.
    if (errorsToStandardError && (!errorlog || !*errorlog))
        write(nullptr, text);
    else
        write(errorlog, text);
    // An enabled scope that logs errors also copies each error into trace.log.
    if (enabled && (traceflags & LOG_ERRORS))
        write(tracelog, text);
}

void CTrace::writeComment(const char* text)
{
    write(tracelog, text ? text : "");
}

void CTrace::writeValue(const char* name, const char* value)
{
    if (!name)
        name = "";
    if (!value)
        value = "";
    // Room for the name, one blank, the value and the NUL.
    size_t size = std::strlen(name) + std::strlen(value) + 2;
    char* line = static_cast<char*>(std::malloc(size));
    if (!line) {
        write(tracelog, "out of memory in CTrace::writeValue");
        return;
    }
    std::snprintf(line, size, "%s %s", name, value);
    write(tracelog, line);
    std::free(line);
}

void CTrace::writeValue(const char* name, long v, INTEGER_FORMAT f)
{
    char text[32];
    // Values come from code where long is 32 bits: print a negative one as its 32-bit pattern.
    if (f && v >= INT32_MIN && v <= INT32_MAX)
        std::snprintf(text, sizeof text, "0x%lx",
                      static_cast<unsigned long>(static_cast<uint32_t>(v)));
    else if (f)
        std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(v));
    else
        std::snprintf(text, sizeof text, "%ld", v);
    writeValue(name, text);
}

void CTrace::writeValue(const char* name, unsigned long v, INTEGER_FORMAT f)
{
    char text[32];
    std::snprintf(text, sizeof text, f ? "0x%lx" : "%lu", v);
    writeValue(name, text);
}

void CTrace::writeValue(const char* name, int v, INTEGER_FORMAT f)
{
    writeValue(name, static_cast<long>(v), f);
}

void CTrace::writeValue(const char* name, short v, INTEGER_FORMAT f)
{
    writeValue(name, static_cast<long>(v), f);
}

void CTrace::writeValue(const char* name, unsigned int v, INTEGER_FORMAT f)
{
    writeValue(name, static_cast<unsigned long>(v), f);
}

void CTrace::writeValue(const char* name, unsigned short v, INTEGER_FORMAT f)
{
    writeValue(name, static_cast<unsigned long>(v), f);
}

// Each row shows the address of its first byte cut to 32 bits, sixteen bytes in hex with blanks in
// place of missing ones, and those bytes as text where they lie from 32 to 122, else as '.'.
void CTrace::writeBuffer(const char* label, const char* buf, unsigned long len)
{
    char prefix[96];
    buildPrefix(prefix, sizeof prefix);
    std::string out = std::string(prefix) + (label ? label : "") + "\n";
    out += "-----Hex dump---------------------------------------------------------------\n";
    if (!buf) {
        out += "<zero-length buffer>\n";
    } else {
        for (unsigned long row = 0;; row += 16) {
            char cell[16];
            std::snprintf(cell, sizeof cell, "%08x  ",
                          static_cast<unsigned>(reinterpret_cast<uintptr_t>(buf + row)));
            out += cell;
            for (unsigned long i = row; i < row + 16; ++i) {
                if (i < len) {
                    std::snprintf(cell, sizeof cell, "%02x ", static_cast<unsigned char>(buf[i]));
                    out += cell;
                } else {
                    out += "   ";
                }
            }
            out += "   ";
            for (unsigned long i = row; i < row + 16 && i < len; ++i) {
                unsigned char c = static_cast<unsigned char>(buf[i]);
                out += (c >= 32 && c <= 122) ? static_cast<char>(c) : '.';
            }
            out += "\n";
            // The loop stops after the first row that reaches past len, so a len that is a
            // multiple of 16, zero included, ends with a row holding only the address.
            if (row + 16 > len)
                break;
        }
    }
    out += "----------------------------------------------------------------------------\n";
    // The whole dump is appended in one piece.
    lock();
    append(tracelog, out);
    unlock();
}

void CTrace::setTraceLog(const char* path)
{
    // A null path gives an empty one, which writes nothing.
    replace(tracelog, path ? path : "");
}

int CTrace::lock()
{
    return 0;
}

int CTrace::unlock()
{
    return 0;
}

// Gives the month, day, year and time, a blank, the group, then one blank per open scope, clamped
// to 0 through 20, so depth 3 puts three blanks after the group.
void CTrace::buildPrefix(char* out, unsigned long size) const
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int depth = stack_depth.load();
    int blanks = depth < 0 ? 0 : depth > maxIndent ? maxIndent : depth;
    std::snprintf(out, size, "%02d/%02d/%04d %02d:%02d:%02d %s%*s", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  group ? group : "", blanks, "");
}

// One line per open: the log is complete after every write, whoever reads it.
void CTrace::write(const char* path, const char* text) const
{
    lock();
    char prefix[96];
    buildPrefix(prefix, sizeof prefix);
    append(path, std::string(prefix) + text + "\n");
    unlock();
}

// A log in the user's state folder (made when missing) is bounded: before an entry would take
// it past logLimit bytes it becomes "<name>.1", replacing the older one, and a new log begins.
// Logs in a configured folder grow as they are written. A null path is standard error.
void CTrace::append(const char* path, const std::string& text)
{
    // exchange lets a single caller print the notice, before the first line of any log.
    if (folderNotice && !folderNoticeGiven.exchange(true))
        std::fprintf(stderr, "%s: %s\n", ProgramName(), folderNotice);
    if (!path) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        return;
    }
    if (!*path)
        return;
    // A log counts as the state folder's when its path starts with that folder's text.
    const bool own = ownFolder && std::strncmp(path, ownFolder, std::strlen(ownFolder)) == 0;
    const unsigned long long bound = own ? limit : 0;
    int err = AppendToLog(path, text, bound);
    // A missing folder is made only for the state folder, and then the entry is tried once more.
    if (err == ENOENT && own && makeFolders(ownFolder))
        err = AppendToLog(path, text, bound);
    if (err == ELOOP)
        writeAroundLink(path, text);
    else if (err && firstTrouble(path, "lost"))
        std::fprintf(stderr, "%s cannot be written (%s): lines meant for it are lost\n", path,
                     std::strerror(err));
}

void CTrace::loadConfigFile()
{
    // The first key found anywhere in a line decides it, in table order, and any other key in that
    // line is ignored.
    static const struct {
        const char* key;
        unsigned long bit; // 0: the group list
    } keys[] = {{"enabled", TRACE_ENABLED},
                {"log-errors", LOG_ERRORS},
                {"log-comments", LOG_COMMENTS},
                {"log-functions", LOG_FUNCTIONS},
                {"log-variables", LOG_VARIABLES},
                {"log-buffers", LOG_BUFFERS},
                {"log-communications", LOG_COMMUNICATIONS},
                {"log-trace-groups", 0}};

    // Flags and groups are cleared first, so a missing trace.cfg leaves tracing off.
    traceflags = 0;
    std::free(trace_groups);
    trace_groups = nullptr;
    std::FILE* file = tracecfg ? std::fopen(tracecfg, "r") : nullptr;
    if (!file)
        return;
    std::string groups;
    bool anyGroups = false;
    char line[256];
    // A line over 255 bytes is read in pieces, each handled as a line of its own.
    while (std::fgets(line, sizeof line, file)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        // Only a '#' after leading blanks marks a comment.
        if (*p == '#')
            continue;
        for (const auto& k : keys) {
            if (!std::strstr(line, k.key))
                continue;
            if (k.bit) {
                if (isTrue(line))
                    traceflags |= k.bit;
            } else if (const char* eq = std::strchr(line, '=')) {
                if (anyGroups)
                    groups += ' ';
                // Everything after the first '=' is kept, line end included, which the separators
                // of isTraceGroupEnabled skip; each further group line joins with a blank.
                groups += eq + 1;
                anyGroups = true;
            }
            break;
        }
    }
    std::fclose(file);
    if (anyGroups)
        trace_groups = strdup(groups.c_str());
}

// True when any of Y, y, T, t or 1 appears after the '=': "enabled = true" gives 1, "enabled =
// off" gives 0.
int CTrace::isTrue(const char* line)
{
    const char* eq = std::strchr(line, '=');
    return eq && std::strpbrk(eq + 1, "YyTt1") ? 1 : 0;
}

int CTrace::isTraceGroupEnabled() const
{
    if (!group || std::strlen(group) < 4 || !trace_groups)
        return 0;
    const char* separators = " \t\r\n";
    for (const char* p = trace_groups; *p;) {
        p += std::strspn(p, separators);
        size_t len = std::strcspn(p, separators);
        if (len >= 4) {
            int i = 0;
            while (i < 4 && (p[i] == '?' || p[i] == group[i]))
                ++i;
            if (i == 4)
                return 1;
        }
        p += len;
    }
    return 0;
}
