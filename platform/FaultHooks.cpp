/*
 * Keeps one table of named failure hooks that the platform services consult before their real
 * work, plus two test settings read from the environment. Each entry holds the error to report,
 * how many more uses fail, an optional subject that a use must name, and how many matching uses
 * pass first. PlatformFailNext and the XN_FAIL_AT setting arm entries, PlatformFault consumes
 * them, and PlatformFailures reads how many fired. XN_FAIL_AT is read once, on the table's first
 * use through entry or PlatformClearFailures. PlatformHoldPoint and PlatformLockNoticeMilliseconds
 * read their settings anew at each call and keep only a flag that a complaint was said.
 */
#include "FaultHooks.h"

#include "LastError.h"
#include "ProcessStart.h"
#include "ProgramUsage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace
{

struct FaultEntry {
    const char* name;
    int error = 0;
    // Uses left to fail: 0 disarms the entry, and a negative count never runs out because
    // PlatformFault only counts it down from above zero.
    int times = 0;
    std::string subject = {};
    int fired = 0;
    int skip = 0; // uses about the subject that pass before the first that fails
};

FaultEntry table[] = {
    {"winsock.startup"}, {"winsock.socket"},    {"winsock.connect"}, {"winsock.bind"},
    {"winsock.send"},    {"winsock.recv"},      {"winsock.lookup"},  {"library.load"},
    {"identity.user"},   {"identity.computer"}, {"registry.read"},   {"registry.write"},
    {"spooler.open"},    {"spooler.getjob"},    {"spooler.setjob"},  {"threads.create"},
    {"threads.resume"},  {"memory.allocate"},
};

// Guards every entry and also the one-time read of XN_FAIL_AT, which has no lock of its own
// because all its callers hold this one.
std::mutex tableMutex;

FaultEntry* find(const std::string& name)
{
    for (FaultEntry& e : table) {
        if (name == e.name)
            return &e;
    }
    return nullptr;
}

// The N of a name "NAME#N", cut off the name; 1 without "#N", 0 when N is not a whole number
// from 1 up.
int takeTime(std::string& name)
{
    const size_t hash = name.find('#');
    if (hash == std::string::npos)
        return 1;
    const std::string digits = name.substr(hash + 1);
    name.resize(hash);
    // At most nine digits, so atoi cannot overflow an int; "#0", "#" and "#x" all give 0, which
    // the callers refuse.
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::atoi(digits.c_str());
}

// A test setting's value that is not understood, said once on standard error; the program goes
// on as if the setting (or the part not understood) were not there.
void notUnderstood(const char* setting, const std::string& value, const char* takes,
                   const std::string& ignored)
{
    std::fprintf(stderr, "%s: The setting %s=\"%s\" is not understood (%s); ignored: %s.\n",
                 ProgramName(), setting, Shown(value).c_str(), takes, Shown(ignored).c_str());
}

// The entries that "XN_FAIL_AT" arms, once per process, under the table's lock.
void armFromEnvironment()
{
    static bool read = false;
    if (read)
        return;
    read = true;
    const char* setting = std::getenv("XN_FAIL_AT");
    if (!setting)
        return;
    const std::string text = setting;
    std::string ignored;
    // The bound is <= so that the text after the last comma is taken too; empty items from doubled
    // or trailing commas are skipped.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        std::string subject;
        if (const size_t colon = item.find(':'); colon != std::string::npos) {
            subject = item.substr(colon + 1);
            item.resize(colon);
        }
        const std::string given = item;
        const int time = takeTime(item);
        FaultEntry* e = find(item);
        if (!e || time < 1) {
            ignored += (ignored.empty() ? "\"" : ", \"") + given + "\"";
            continue;
        }
        // An environment entry always fails once with ENOMEM: "winsock.send#3:x" becomes skip 2,
        // so the third send about subject x fails.
        e->error = ENOMEM;
        e->times = 1;
        e->subject = subject;
        e->fired = 0;
        e->skip = time - 1;
    }
    if (!ignored.empty())
        notUnderstood("XN_FAIL_AT", text,
                      "entries NAME[#N][:SUBJECT] separated by commas, NAME a failure hook of the "
                      "tests",
                      ignored);
}

FaultEntry& entry(const char* name)
{
    armFromEnvironment();
    if (FaultEntry* e = find(name))
        return *e;
    std::fprintf(stderr, "no failure hook named \"%s\"\n", name);
    std::abort();
}

} // namespace

void PlatformFailNext(const char* name, int error, int times, const char* subject)
{
    std::lock_guard<std::mutex> guard(tableMutex);
    FaultEntry& e = entry(name);
    e.error = error;
    e.times = times;
    e.subject = subject ? subject : "";
    e.fired = 0;
    e.skip = 0;
}

void PlatformClearFailures()
{
    std::lock_guard<std::mutex> guard(tableMutex);
    // Reading the environment first marks it read, so a later use of the table does not arm its
    // entries again after this clear.
    armFromEnvironment();
    for (FaultEntry& e : table) {
        e.times = 0;
        e.subject.clear();
        e.fired = 0;
        e.skip = 0;
    }
}

int PlatformFailures(const char* name)
{
    std::lock_guard<std::mutex> guard(tableMutex);
    return entry(name).fired;
}

int PlatformFault(const char* name, const char* subject)
{
    std::lock_guard<std::mutex> guard(tableMutex);
    FaultEntry& e = entry(name);
    if (e.times == 0 || e.error == 0)
        return 0;
    // The subject test comes before the skip, so "#N" counts only uses about the armed subject; a
    // use that names no subject never matches an entry that has one.
    if (!e.subject.empty() && (subject == nullptr || e.subject != subject))
        return 0;
    if (e.skip > 0) {
        --e.skip;
        return 0;
    }
    if (e.times > 0)
        --e.times;
    ++e.fired;
    return e.error;
}

bool PlatformFaulted(const char* name, const char* subject)
{
    const int error = PlatformFault(name, subject);
    if (error != 0)
        SetLastError(static_cast<DWORD>(error));
    return error != 0;
}

void PlatformHoldPoint(const char* name)
{
    static std::mutex holdMutex;
    static int reached = 0;
    static bool said = false;
    const char* setting = std::getenv("XN_HOLD_AT");
    if (!setting || !name)
        return;
    const std::string text = setting;
    const size_t colon = text.find(':');
    std::string point = colon == std::string::npos ? std::string() : text.substr(0, colon);
    const int time = takeTime(point);
    std::lock_guard<std::mutex> guard(holdMutex);
    // These checks run before the point's name is compared, so a malformed setting is said at the
    // first hold point reached, whatever its name, and never again.
    if (colon == std::string::npos || point.empty() || colon + 1 == text.size() || time < 1) {
        if (!said)
            notUnderstood("XN_HOLD_AT", text, "POINT[#N]:FOLDER, POINT a hold point of the tests",
                          "the setting");
        said = true;
        return;
    }
    // The counter grows only at the named point, since the || stops before it otherwise; once past
    // N it never equals N again, so the point is held only once.
    if (point != name || ++reached != time)
        return;
    // Only a test that stands at the other end of both FIFOs holds the process: with nobody
    // reading "held", or nobody to write "release", it goes on at once.
    const std::string folder = text.substr(colon + 1);
    const std::string line = point + "\n";
    // Opening a FIFO for writing without blocking fails when no process has it open for reading,
    // which is how a run outside a test goes on at once.
    const int held = ::open((folder + "/held").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (held < 0)
        return;
    struct stat about = {};
    const bool fifo = ::fstat(held, &about) == 0 && S_ISFIFO(about.st_mode);
    const bool told =
        fifo && ::write(held, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(held);
    if (!told)
        return;
    // A non-blocking open for reading succeeds even while no writer is there, so the test may open
    // its end of release later.
    const int release = ::open((folder + "/release").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (release < 0)
        return;
    // Blocking from here: the read waits for the release line, or ends when no writer is left.
    if (::fstat(release, &about) == 0 && S_ISFIFO(about.st_mode) &&
        ::fcntl(release, F_SETFL, ::fcntl(release, F_GETFL) & ~O_NONBLOCK) == 0) {
        char c = 0;
        while (::read(release, &c, 1) == 1 && c != '\n') {
        }
    }
    ::close(release);
}

long PlatformLockNoticeMilliseconds(long fallback)
{
    static std::mutex noticeMutex;
    static bool said = false;
    const char* setting = std::getenv("XN_LOCK_NOTICE_MS");
    if (!setting)
        return fallback;
    const std::string text = setting;
    if (!text.empty() && text.size() <= 9 &&
        text.find_first_not_of("0123456789") == std::string::npos)
        return std::atol(text.c_str());
    std::lock_guard<std::mutex> guard(noticeMutex);
    if (!said)
        notUnderstood("XN_LOCK_NOTICE_MS", text, "whole milliseconds from 0", "the setting");
    said = true;
    return fallback;
}
