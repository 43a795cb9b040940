#include "Registry.h"

#include "ProcessStart.h"

#include "FaultHooks.h"
#include "KeyTree.h"
#include "StoreFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct RegistryKey {
    std::string path; // hive and key names joined by "\"
    REGSAM access;
};

namespace
{

struct Value {
    std::string name;
    DWORD type;
    std::string data; // REG_SZ without its terminator
    size_t line = 0;  // its line in the store's text
};

// A key's section. Its block, the lines a deletion takes, runs from the comment lines directly
// above its header (no blank line between) to where the next section's block begins.
struct Section {
    std::string path;
    std::vector<Value> values;
    size_t first = 0;  // the block's first line
    size_t header = 0; // the "[...]" line
    size_t end = 0;    // one past the block's last line
};

using Store = std::vector<Section>;

std::mutex liveKeysMutex;
std::set<HKEY> liveKeys;

std::string storePath()
{
    const char* env = std::getenv("XN_REGISTRY");
    return env && *env ? env : "/etc/lumaset/registry";
}

// What the last read of the store on this thread found wrong with it.
thread_local std::string storeProblem;

bool isBelow(const std::string& path, const std::string& parent)
{
    return path.size() > parent.size() + 1 && path[parent.size()] == '\\' &&
           KeyTree::sameName(path.substr(0, parent.size()), parent);
}

// Joins a parent path and a sub-key text, dropping empty names ("a\\b\" is "a\b").
std::string joinPath(const std::string& parent, const char* subKey)
{
    std::string out = parent;
    std::string name;
    for (const char* p = subKey ? subKey : "";; ++p) {
        if (*p == '\\' || *p == '\0') {
            if (!name.empty())
                out += (out.empty() ? "" : "\\") + name;
            name.clear();
            if (*p == '\0')
                break;
        } else {
            name += *p;
        }
    }
    return out;
}

// The path of an open key or a predefined root; false for a handle that is neither.
bool keyPath(HKEY key, std::string& path, REGSAM& access)
{
    if (key == HKEY_LOCAL_MACHINE) {
        path = "HKEY_LOCAL_MACHINE";
        access = KEY_ALL_ACCESS;
        return true;
    }
    std::lock_guard<std::mutex> hold(liveKeysMutex);
    if (!liveKeys.count(key))
        return false;
    path = key->path;
    access = key->access;
    return true;
}

HKEY newKey(const std::string& path, REGSAM access)
{
    HKEY key = new RegistryKey{path, access};
    std::lock_guard<std::mutex> hold(liveKeysMutex);
    liveKeys.insert(key);
    return key;
}

std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Reads a quoted text starting at line[pos] == '"'; pos ends after the closing quote.
bool readQuoted(std::string_view line, size_t& pos, std::string& out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            if (++pos >= line.size())
                return false;
            c = line[pos];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += c;
        }
    }
    return false;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool parseValue(std::string_view text, Value& value)
{
    size_t pos = 0;
    if (text.starts_with('"')) {
        value.type = REG_SZ;
        return readQuoted(text, pos, value.data) && pos == text.size();
    }
    if (text.starts_with("dword:")) {
        const std::string_view digits = text.substr(6);
        if (digits.empty() || digits.size() > 8)
            return false;
        DWORD n = 0;
        for (char c : digits) {
            int d = hexDigit(c);
            if (d < 0)
                return false;
            n = n * 16 + static_cast<DWORD>(d);
        }
        value.type = REG_DWORD;
        value.data.assign(reinterpret_cast<const char*>(&n), sizeof n);
        return true;
    }
    if (text.starts_with("hex:")) {
        value.type = REG_BINARY;
        value.data.clear();
        for (pos = 4; pos < text.size();) {
            if (pos + 2 > text.size() || hexDigit(text[pos]) < 0 || hexDigit(text[pos + 1]) < 0)
                return false;
            value.data += static_cast<char>(hexDigit(text[pos]) * 16 + hexDigit(text[pos + 1]));
            pos += 2;
            if (pos < text.size() && text[pos++] != ',')
                return false;
        }
        return true;
    }
    return false;
}

std::string formatValue(const Value& value)
{
    std::string out = "\"" + escape(value.name) + "\"=";
    if (value.type == REG_SZ)
        return out + "\"" + escape(value.data) + "\"";
    if (value.type == REG_DWORD) {
        DWORD n = 0;
        std::memcpy(&n, value.data.data(), sizeof n);
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x", n);
        return out + digits;
    }
    out += "hex:";
    for (size_t i = 0; i < value.data.size(); ++i) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%s%02x", i ? "," : "",
                      static_cast<unsigned char>(value.data[i]));
        out += digits;
    }
    return out;
}

std::string_view trim(std::string_view s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The injected failure of a read, if one fires now.
LONG readFault()
{
    const LONG rc = PlatformFault("registry.read");
    if (rc)
        storeProblem = std::string("it cannot be read: ") + SystemErrorText(static_cast<DWORD>(rc));
    return rc;
}

// Says on standard error what is wrong with the store, once per process for one state of the
// file and one problem: every reader parses a store afresh until it has settled, and one fault
// is one line however often it is read. A later change of the file, or another fault, is said
// again.
void warnStoreProblem(const std::string& path, const struct stat* seen, bool changing)
{
    static std::mutex warnedMutex;
    static std::string warned;
    struct stat now {
    };
    if (!seen && ::stat(path.c_str(), &now) == 0)
        seen = &now;
    std::string key = path + '\n' + storeProblem;
    if (seen) {
        for (const long long part :
             {static_cast<long long>(seen->st_dev), static_cast<long long>(seen->st_ino),
              static_cast<long long>(seen->st_size), static_cast<long long>(seen->st_mtim.tv_sec),
              static_cast<long long>(seen->st_mtim.tv_nsec),
              static_cast<long long>(seen->st_ctim.tv_sec),
              static_cast<long long>(seen->st_ctim.tv_nsec)})
            key += ' ' + std::to_string(part);
    }
    {
        std::lock_guard<std::mutex> hold(warnedMutex);
        if (key == warned)
            return;
        warned = key;
    }
    std::fprintf(stderr, "%s: the registry store %s cannot be used: %s%s\n", ProgramName(),
                 path.c_str(), storeProblem.c_str(),
                 changing ? "; it is left unchanged" : "");
}

// The store's text as a writer changes it. A change replaces only the bytes of the lines it
// concerns, so comments, blank lines, indentation and the order of keys and values stay as
// written; the changes are applied in one pass over the text.
class StoreText
{
public:
    std::string content;
    // Where each line begins (with its line break, the last one's maybe missing), and
    // content.size() after the last.
    std::vector<size_t> starts{0};

    size_t lineCount() const { return starts.size() - 1; }

    // Puts text in place of the line, keeping its indentation and its line break.
    void replaceLine(size_t line, const std::string& text)
    {
        size_t from = starts[line];
        while (from < starts[line + 1] && (content[from] == ' ' || content[from] == '\t'))
            ++from;
        edits.push_back({from, bodyEnd(line), text});
    }

    // Puts lines before the line `before` (lineCount(): after the last line).
    void insertLines(size_t before, const std::vector<std::string>& lines)
    {
        const std::string lineBreak = this->lineBreak();
        std::string text = before == lineCount() && endsOpen() ? lineBreak : "";
        for (const std::string& line : lines)
            text += line + lineBreak;
        edits.push_back({starts[before], starts[before], text});
    }

    // A new key's section at the end, set off from what comes before by a blank line.
    void appendSection(const std::string& path, const std::vector<std::string>& values)
    {
        std::vector<std::string> lines;
        if (lineCount() > 0 && !trim(lineText(lineCount() - 1)).empty())
            lines.push_back("");
        lines.push_back("[" + path + "]");
        lines.insert(lines.end(), values.begin(), values.end());
        insertLines(lineCount(), lines);
    }

    void eraseLines(size_t first, size_t end) { edits.push_back({starts[first], starts[end], {}}); }

    // The text with the changes made.
    std::string changed()
    {
        std::stable_sort(edits.begin(), edits.end(),
                         [](const Edit& a, const Edit& b) { return a.from < b.from; });
        std::string out;
        size_t done = 0;
        for (const Edit& edit : edits) {
            out.append(content, done, edit.from - done);
            out += edit.text;
            done = edit.to;
        }
        out.append(content, done, std::string::npos);
        return out;
    }

private:
    // A change of the text: the bytes [from, to) replaced by text.
    struct Edit {
        size_t from;
        size_t to;
        std::string text;
    };
    std::vector<Edit> edits;

    // Where the line's text ends: before its line break.
    size_t bodyEnd(size_t line) const
    {
        size_t end = starts[line + 1];
        if (end > starts[line] && content[end - 1] == '\n')
            --end;
        if (end > starts[line] && content[end - 1] == '\r')
            --end;
        return end;
    }
    std::string lineText(size_t line) const
    {
        return content.substr(starts[line], bodyEnd(line) - starts[line]);
    }
    bool endsOpen() const { return !content.empty() && content.back() != '\n'; }
    // New lines end as the store's first line does.
    std::string lineBreak() const
    {
        const size_t end = content.find('\n');
        return end != std::string::npos && end > 0 && content[end - 1] == '\r' ? "\r\n" : "\n";
    }
};

// Reads the store's text. With `identity`, the status of the file when one was read whole,
// else nullopt; `seen` receives it too, for a report of what is wrong with it.
LONG readStore(const std::string& path, std::string& content, struct stat& seen,
               std::optional<struct stat>* identity, bool changing)
{
    if (identity)
        identity->reset();
    storeProblem.clear();
    if (int err = readStoreFile(path, content, &seen)) {
        // No store yet is an empty registry; any other cause is an error of its own.
        if (err == ENOENT) {
            storeProblem = "there is no such file";
            return ERROR_SUCCESS;
        }
        if (err != EINVAL && err != EFBIG) {
            storeProblem = std::string("it cannot be read: ") + std::strerror(err);
            return static_cast<LONG>(ErrorFromErrno(err));
        }
        storeProblem = err == EINVAL ? "not a regular file" : "larger than a registry can be";
        warnStoreProblem(path, nullptr, changing);
        return ERROR_BADDB;
    }
    if (identity)
        *identity = seen;
    return ERROR_SUCCESS;
}

// Walks the store's lines in order: key(path, first, header) for each key line, its path
// joined, with its block's first line (the comment lines directly above it) and its own;
// value(v) for each value line, of the key line before it. `starts`, when given, receives
// where each line after the first begins. 0, or the line (counted from 1) of the first that
// is malformed; `lines` is the number of lines.
template <class OnKey, class OnValue>
size_t parseStore(std::string_view content, OnKey key, OnValue value, size_t& lines,
                  std::vector<size_t>* starts, const char** why)
{
    // The first of the comment lines just passed (npos when the last line was none).
    size_t comments = std::string::npos;
    bool inKey = false;
    Value parsed;
    size_t index = 0;
    // A byte-order mark, which some editors put first, is said as such rather than as a first
    // line that does not parse.
    if (content.starts_with("\xEF\xBB\xBF")) {
        *why = "it begins with a UTF-8 byte-order mark (bytes EF BB BF)";
        return 1;
    }
    for (size_t start = 0; start < content.size(); ++index) {
        const size_t lineBreak = content.find('\n', start);
        const size_t end = lineBreak == std::string::npos ? content.size() : lineBreak;
        const size_t next = lineBreak == std::string::npos ? end : end + 1;
        const std::string_view line = trim(content.substr(start, end - start));
        start = next;
        if (starts)
            starts->push_back(next);
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            if (line.empty())
                comments = std::string::npos;
            else if (comments == std::string::npos)
                comments = index;
            continue;
        }
        const char* wrong = nullptr;
        if (line.front() == '[' && line.back() == ']') {
            // A NUL would end the name as a key path is used: such a name cannot be kept whole.
            const std::string name =
                joinPath("", std::string(line.substr(1, line.size() - 2)).c_str());
            if (line.find('\0') != std::string::npos)
                wrong = "its key name holds a NUL byte";
            else if (name.empty())
                wrong = "its key has no name";
            if (!wrong) {
                key(name, comments != std::string::npos ? comments : index, index);
                inKey = true;
            }
        } else if (!inKey) {
            wrong = "it stands before the first key line [KEY] and is no comment";
        } else {
            size_t pos = 0;
            if (!readQuoted(line, pos, parsed.name))
                wrong = "it is neither a key line [KEY] nor a value line \"NAME\"=VALUE";
            else if (pos >= line.size() || line[pos] != '=')
                wrong = "the value's name is not followed by =";
            else if (!parseValue(line.substr(pos + 1), parsed))
                wrong = "the value is none of \"TEXT\", dword:HHHHHHHH or hex:HH,HH...";
            // A NUL would end the name or the text as a caller reads it: neither could be kept
            // whole.
            else if (parsed.name.find('\0') != std::string::npos)
                wrong = "its value name holds a NUL byte";
            else if (parsed.type == REG_SZ && parsed.data.find('\0') != std::string::npos)
                wrong = "its text value holds a NUL byte";
            parsed.line = index;
            if (!wrong)
                value(parsed);
        }
        comments = std::string::npos;
        if (wrong) {
            *why = wrong;
            return index + 1;
        }
    }
    lines = index;
    return 0;
}

// Says which line of the store is malformed, and why.
LONG malformedStore(const std::string& path, const struct stat& seen, size_t line, const char* why,
                    bool changing)
{
    storeProblem = "line " + std::to_string(line) + " is malformed: " + why;
    warnStoreProblem(path, &seen, changing);
    return ERROR_BADDB;
}

// Reads and parses the store for a change of it. With `identity`, the status of the file when
// one was read whole (good or malformed), else nullopt; with `text`, the text for a change.
LONG loadStore(const std::string& path, Store& store,
               std::optional<struct stat>* identity = nullptr, StoreText* text = nullptr)
{
    store.clear();
    if (text)
        *text = StoreText();
    std::string content;
    struct stat seen {
    };
    if (LONG rc = readStore(path, content, seen, identity, text != nullptr))
        return rc;
    size_t lines = 0;
    const char* why = "";
    const size_t bad = parseStore(
        content,
        [&](const std::string& name, size_t first, size_t header) {
            if (!store.empty())
                store.back().end = first;
            store.push_back(Section{name, {}, first, header, 0});
        },
        [&](const Value& value) { store.back().values.push_back(value); }, lines,
        text ? &text->starts : nullptr, &why);
    if (bad) {
        store.clear();
        const bool changing = text != nullptr;
        if (text)
            *text = StoreText();
        return malformedStore(path, seen, bad, why, changing);
    }
    if (!store.empty())
        store.back().end = lines;
    if (text)
        text->content = std::move(content);
    return ERROR_SUCCESS;
}

LONG saveStore(const StoreFileLock& lock, const std::string& path, StoreText& text)
{
    if (LONG rc = PlatformFault("registry.write")) {
        storeProblem =
            std::string("it cannot be replaced: ") + SystemErrorText(static_cast<DWORD>(rc));
        return rc;
    }
    const std::string changed = text.changed();
    std::string problem;
    if (int err = replaceStoreFile(lock, path, changed, &problem)) {
        // EFBIG is also a file that cannot grow (the process's file-size limit).
        storeProblem = err == EFBIG && changed.size() > StoreFileLimit
                           ? "the change would make it larger than a registry can be (" +
                                 std::to_string(StoreFileLimit) + " bytes)"
                           : problem;
        // A file too large is said with the error (ERROR_FILE_TOO_LARGE); any other cause
        // (the lock, a folder at the copy's name, a full disk) is said here with its file.
        if (err != EFBIG)
            warnStoreProblem(path, nullptr, true);
        return static_cast<LONG>(ErrorFromErrno(err));
    }
    return ERROR_SUCCESS;
}

// Runs one change of the store under its lock; change, given the parsed store and its text to
// change, returns an error number.
template <class Change> LONG updateStore(Change change)
{
    std::string path = storePath();
    storeProblem.clear();
    StoreFileLock lock(path);
    if (lock.error) {
        storeProblem = lock.problem();
        warnStoreProblem(path, nullptr, true);
        return static_cast<LONG>(ErrorFromErrno(lock.error));
    }
    Store store;
    StoreText text;
    LONG rc = readFault();
    if (!rc)
        rc = loadStore(path, store, nullptr, &text);
    if (rc)
        return rc;
    bool dirty = false;
    rc = change(store, text, dirty);
    if (rc || !dirty)
        return rc;
    return saveStore(lock, path, text);
}

bool keyExists(const Store& store, const std::string& path)
{
    if (path.find('\\') == std::string::npos)
        return true; // a hive always exists
    for (const Section& section : store) {
        if (KeyTree::sameName(section.path, path) || isBelow(section.path, path))
            return true;
    }
    return false;
}

// Of a key named in several sections, the first holds its values.
const Section* findSection(const Store& store, const std::string& path)
{
    for (const Section& section : store) {
        if (KeyTree::sameName(section.path, path))
            return &section;
    }
    return nullptr;
}

const Value* findValue(const Section* section, const char* name)
{
    if (!section)
        return nullptr;
    for (const Value& value : section->values) {
        if (KeyTree::sameName(value.name, name ? name : ""))
            return &value;
    }
    return nullptr;
}

// A parsed store as readers use it, with the result of reading it.
struct Snapshot {
    LONG rc = ERROR_SUCCESS;
    std::string problem;
    KeyTree keys;
};

// Reads the store and indexes it for readers. With `identity`, as readStore.
std::shared_ptr<const Snapshot> readSnapshot(const std::string& path,
                                             std::optional<struct stat>* identity)
{
    auto snapshot = std::make_shared<Snapshot>();
    struct stat seen {
    };
    size_t bad = 0;
    const char* why = "";
    {
        std::string content;
        snapshot->rc = readStore(path, content, seen, identity, false);
        size_t lines = 0;
        if (!snapshot->rc) {
            KeyTree& keys = snapshot->keys;
            keys.reserve(content.size());
            bad = parseStore(
                content, [&](const std::string& name, size_t, size_t) { keys.addSection(name); },
                [&](const Value& value) { keys.addValue(value.name, value.type, value.data); },
                lines, nullptr, &why);
        }
    }
    if (bad) {
        snapshot = std::make_shared<Snapshot>();
        snapshot->rc = malformedStore(path, seen, bad, why, false);
    }
    snapshot->keys.finish();
    snapshot->problem = storeProblem;
    return snapshot;
}

// The last snapshot read, reused while the file is the same one unchanged. The file's identity
// (device, inode, size, change and modification times) tells a change, except one made in
// place within one tick of the file system's clock: so a snapshot taken less than a safe
// margin after the file's last modification serves one call only, and the next reads again.
std::mutex cacheMutex;
std::string cachedPath;
struct stat cachedIdentity {
};
std::shared_ptr<const Snapshot> cached;

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

long long nanoseconds(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Whether a modification of the file after `readAt` must show in its modification time: the
// last one lies further back than a tick of the file system's clock (whole seconds where the
// times carry no nanoseconds).
bool settled(const struct stat& file, const timespec& readAt)
{
    const long long margin = file.st_mtim.tv_nsec == 0 ? 2000000000LL : 50000000LL;
    return nanoseconds(readAt) - nanoseconds(file.st_mtim) > margin;
}

// The store as it is now, for a reader; rc is the result of reading it, and the thread's
// store problem says what was wrong with it.
std::shared_ptr<const Snapshot> currentStore(LONG& rc)
{
    storeProblem.clear();
    if ((rc = readFault()))
        return nullptr;
    const std::string path = storePath();
    std::shared_ptr<const Snapshot> snapshot;
    struct stat now {
    };
    if (::stat(path.c_str(), &now) == 0) {
        std::lock_guard<std::mutex> hold(cacheMutex);
        if (cached && cachedPath == path && sameFile(cachedIdentity, now))
            snapshot = cached;
    }
    if (!snapshot) {
        timespec readAt{};
        ::clock_gettime(CLOCK_REALTIME, &readAt);
        std::optional<struct stat> identity;
        snapshot = readSnapshot(path, &identity);
        std::lock_guard<std::mutex> hold(cacheMutex);
        cached.reset();
        if (identity && settled(*identity, readAt)) {
            cachedPath = path;
            cachedIdentity = *identity;
            cached = snapshot;
        }
    }
    storeProblem = snapshot->problem;
    rc = snapshot->rc;
    return snapshot;
}

bool keyExists(const Snapshot& snapshot, const std::string& path)
{
    return path.find('\\') == std::string::npos || snapshot.keys.findKey(path) != KeyTree::None;
}

} // namespace

LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    std::string parent;
    REGSAM parentAccess;
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!keyPath(key, parent, parentAccess))
        return ERROR_INVALID_HANDLE;
    std::string path = joinPath(parent, subKey);
    LONG rc = ERROR_SUCCESS;
    const std::shared_ptr<const Snapshot> store = currentStore(rc);
    if (rc)
        return rc;
    if (!keyExists(*store, path))
        return ERROR_FILE_NOT_FOUND;
    *result = newKey(path, access);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, void*,
                    PHKEY result, DWORD* disposition)
{
    std::string parent;
    REGSAM parentAccess;
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!keyPath(key, parent, parentAccess))
        return ERROR_INVALID_HANDLE;
    // A key path is one "[...]" line of the store: a line break in it would end the line.
    if (subKey && std::strpbrk(subKey, "\r\n"))
        return ERROR_INVALID_PARAMETER;
    std::string path = joinPath(parent, subKey);
    DWORD how = REG_OPENED_EXISTING_KEY;
    LONG rc = updateStore([&](const Store& store, StoreText& text, bool& dirty) {
        if (!keyExists(store, path)) {
            text.appendSection(path, {});
            dirty = true;
            how = REG_CREATED_NEW_KEY;
        }
        return ERROR_SUCCESS;
    });
    if (rc)
        return rc;
    if (disposition)
        *disposition = how;
    *result = newKey(path, access);
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize)
{
    std::string path;
    REGSAM access;
    if (!keyPath(key, path, access))
        return ERROR_INVALID_HANDLE;
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    LONG rc = ERROR_SUCCESS;
    const std::shared_ptr<const Snapshot> store = currentStore(rc);
    if (rc)
        return rc;
    const KeyTree& keys = store->keys;
    const uint32_t found = keys.findKey(path);
    DWORD valueType = REG_NONE;
    std::string_view bytes;
    if (found == KeyTree::None || !keys.findValue(found, name ? name : "", valueType, bytes))
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = valueType;
    // A text is handed out with its terminator.
    const size_t size = bytes.size() + (valueType == REG_SZ ? 1 : 0);
    if (!dataSize)
        return ERROR_SUCCESS;
    DWORD room = *dataSize;
    *dataSize = static_cast<DWORD>(size);
    if (!data)
        return ERROR_SUCCESS;
    if (room < size)
        return ERROR_MORE_DATA;
    std::memcpy(data, bytes.data(), bytes.size());
    if (valueType == REG_SZ)
        data[bytes.size()] = '\0';
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    std::string path;
    REGSAM access;
    if (!keyPath(key, path, access))
        return ERROR_INVALID_HANDLE;
    if (!(access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    Value fresh{name ? name : "", type, {}};
    const char* bytes = reinterpret_cast<const char*>(data);
    if (type == REG_SZ) {
        size_t len = 0;
        while (bytes && len < dataSize && bytes[len])
            ++len;
        fresh.data.assign(bytes ? bytes : "", len);
    } else if (type == REG_DWORD && data && dataSize == sizeof(DWORD)) {
        fresh.data.assign(bytes, dataSize);
    } else if (type == REG_BINARY && (data || dataSize == 0)) {
        fresh.data.assign(bytes ? bytes : "", dataSize);
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    return updateStore([&](const Store& store, StoreText& text, bool& dirty) {
        const Section* section = findSection(store, path);
        const Value* old = findValue(section, name);
        // A value set again keeps the spelling of its name.
        const std::string line =
            formatValue(old ? Value{old->name, fresh.type, fresh.data} : fresh);
        if (!section)
            text.appendSection(path, {line});
        else if (old)
            text.replaceLine(old->line, line);
        else
            text.insertLines(
                (section->values.empty() ? section->header : section->values.back().line) + 1,
                {line});
        dirty = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY key, LPCSTR name)
{
    std::string path;
    REGSAM access;
    if (!keyPath(key, path, access))
        return ERROR_INVALID_HANDLE;
    return updateStore([&](const Store& store, StoreText& text, bool& dirty) -> LONG {
        const Value* value = findValue(findSection(store, path), name);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        text.eraseLines(value->line, value->line + 1);
        dirty = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey)
{
    std::string parent;
    REGSAM access;
    if (!keyPath(key, parent, access))
        return ERROR_INVALID_HANDLE;
    std::string path = joinPath(parent, subKey);
    if (path == parent)
        return ERROR_INVALID_PARAMETER;
    return updateStore([&](const Store& store, StoreText& text, bool& dirty) -> LONG {
        if (!keyExists(store, path))
            return ERROR_FILE_NOT_FOUND;
        for (const Section& section : store) {
            if (isBelow(section.path, path))
                return ERROR_ACCESS_DENIED; // a key with sub-keys stays, as on Windows NT
        }
        // Every section that names the key goes, so that no later one brings it back.
        for (const Section& section : store) {
            if (KeyTree::sameName(section.path, path))
                text.eraseLines(section.first, section.end);
        }
        dirty = true;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, LPSTR keyClass,
                  DWORD* classSize, void*)
{
    std::string path;
    REGSAM access;
    if (!keyPath(key, path, access))
        return ERROR_INVALID_HANDLE;
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    LONG rc = ERROR_SUCCESS;
    const std::shared_ptr<const Snapshot> store = currentStore(rc);
    if (rc)
        return rc;
    const KeyTree& keys = store->keys;
    const uint32_t found = keys.findKey(path);
    if (found == KeyTree::None || index >= keys.childCount(found))
        return ERROR_NO_MORE_ITEMS;
    const std::string_view child = keys.childName(found, index);
    if (*nameSize <= child.size())
        return ERROR_MORE_DATA;
    std::memcpy(name, child.data(), child.size());
    name[child.size()] = '\0';
    *nameSize = static_cast<DWORD>(child.size());
    if (keyClass && classSize && *classSize > 0)
        keyClass[0] = '\0';
    if (classSize)
        *classSize = 0;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    {
        std::lock_guard<std::mutex> hold(liveKeysMutex);
        if (!liveKeys.erase(key))
            return ERROR_INVALID_HANDLE;
    }
    delete key;
    return ERROR_SUCCESS;
}

bool RegKeyOpens(HKEY root, LPCSTR subKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::string RegStorePath()
{
    return storePath();
}

std::string RegLastStoreProblem()
{
    return storeProblem;
}
