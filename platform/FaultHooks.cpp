#include "FaultHooks.h"

#include "LastError.h"

#include <fcntl.h>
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

std::mutex tableMutex;

FaultEntry* find(const std::string& name)
{
    for (FaultEntry& e : table) {
        if (name == e.name)
            return &e;
    }
    return nullptr;
}

// The N of a name "NAME#N", cut off the name; 1 without "#N".
int takeTime(std::string& name)
{
    const size_t hash = name.find('#');
    if (hash == std::string::npos)
        return 1;
    const int time = std::atoi(name.c_str() + hash + 1);
    name.resize(hash);
    return time;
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
    std::string text = setting;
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
        const int time = takeTime(item);
        FaultEntry* e = find(item);
        if (!e || time < 1) {
            std::fprintf(stderr, "XN_FAIL_AT: no failure hook \"%s\"\n", item.c_str());
            std::abort();
        }
        e->error = ENOMEM;
        e->times = 1;
        e->subject = subject;
        e->fired = 0;
        e->skip = time - 1;
    }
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
    const char* setting = std::getenv("XN_HOLD_AT");
    if (!setting || !name)
        return;
    const std::string text = setting;
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return;
    std::string point = text.substr(0, colon);
    const int time = takeTime(point);
    if (point != name)
        return;
    std::lock_guard<std::mutex> guard(holdMutex);
    if (++reached != time)
        return;
    const std::string folder = text.substr(colon + 1);
    const std::string line = point + "\n";
    if (int held = ::open((folder + "/held").c_str(), O_WRONLY | O_CLOEXEC); held >= 0) {
        if (::write(held, line.data(), line.size()) < 0) {
            // The test is gone: nothing to wait for.
        }
        ::close(held);
    }
    if (int release = ::open((folder + "/release").c_str(), O_RDONLY | O_CLOEXEC); release >= 0) {
        char c = 0;
        while (::read(release, &c, 1) == 1 && c != '\n') {
        }
        ::close(release);
    }
}
