// The print spooler stand-in: loads a port monitor library the way the Windows spooler does and
// prints files through one of its ports, or lists, adds, configures and deletes its ports.
//
//   xnspool [--build nt|95] ports
//   xnspool [--build nt|95] add-port
//   xnspool [--build nt|95] configure-port NAME
//   xnspool [--build nt|95] delete-port NAME
//   xnspool [--build nt|95] print --port NAME [--printer P] [--user U] [--document T] FILE...|-
//   xnspool [--build nt|95] show-port NAME
//   xnspool --help                 the usage on standard output, 0; a wrong argument: 2
//
// "nt" (the default) loads RQMMONNT, whose port functions are exported by name and take 16-bit
// text; "95" loads RQMMON95 and works through the table its InitializeMonitorEx fills. Ports
// live in the registry store ("XN_REGISTRY"); the monitor's dialogs ask a person, or follow
// "XN_UI_SCRIPT". show-port reads a port's settings from the registry itself, without the
// monitor. Exit 0 only when every call into the monitor succeeded and every job reached its
// server or daemon. A job that did not is reported in one line with the reason: the text the
// monitor showed (its job status), or the failing call with its error text; when the monitor
// kept the job's spool file, the line names it and how to print it again. print, configure-port
// and delete-port take only a port the monitor lists. SIGINT, SIGTERM or another signal that
// would end the program (SIGHUP, SIGQUIT ...) while a document is spooled, up to its hand-over,
// cancels its job (the monitor removes its spool file); one while a job is sent lets it end, a
// second one ends xnspool at once. Either way, and for one that comes after the last job before
// the run ends, the program ends with 128 and the signal's number, after one line per job of
// the run has said what became of it.
#include "CodePage.h"
#include "FaultHooks.h"
#include "Identity.h"
#include "LastError.h"
#include "Library.h"
#include "MessageBox.h"
#include "UiScript.h"
#include "PortMonitor.h"
#include "Registry.h"
#include "SizedBuffer.h"
#include "Spooler.h"
#include "StoreFile.h"
#include "ProcessStart.h"
#include "ProgramOutput.h"
#include "ProgramUsage.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

const char* const MONITOR_NAME = "Lumaset Vuzedi";
const char* const REGISTRY_ROOT = "System\\CurrentControlSet\\Control\\Print\\Monitors\\Lumaset Vuzedi";
// The pieces handed to WritePort, as large as a spooler of today hands over; larger ones cost
// more in the kernel's copies than the calls they save.
const size_t CHUNK = 65536;
// The longest port name the monitor takes.
const DWORD PORT_NAME_CHARACTERS = 260;

// The usage: asked for (--help), on standard output and 0; after a wrong argument, what was
// wrong and the usage on standard error, and 2.
int usage(bool asked = false, const std::string& wrong = "")
{
    if (!wrong.empty())
        std::fprintf(stderr, "xnspool: %s\n", wrong.c_str());
    std::fprintf(asked ? stdout : stderr,
                 "usage: xnspool [--build nt|95] ports\n"
                 "       xnspool [--build nt|95] add-port\n"
                 "       xnspool [--build nt|95] configure-port NAME\n"
                 "       xnspool [--build nt|95] delete-port NAME\n"
                 "       xnspool [--build nt|95] print --port NAME [--printer P] [--user U]"
                 " [--document T] FILE...|-\n"
                 "       xnspool [--build nt|95] show-port NAME\n"
                 "       xnspool --help\n"
                 "The ports live in the registry store that XN_REGISTRY names (default "
                 "/etc/lumaset/registry).\n"
                 "The monitor's dialogs are answered by a person on the display (DISPLAY), or by "
                 "the script that\nXN_UI_SCRIPT names.\n");
    return asked ? 0 : 2;
}

// What a user can do when the monitor's window could not be shown to anyone.
const std::string NOBODY_TO_ANSWER = NobodyToAnswer("the monitor's window", "xnspool");

// Why a window could not end, when a script's answer left it up: what the last box it
// answered said, or that its steps did not end it; empty when no script left a window up.
std::string leftUpByScript()
{
    std::string key, box;
    if (!UiTakeLeftUp(key, box))
        return "";
    if (box.empty())
        return "The steps of the answer script (XN_UI_SCRIPT) for " + key + " did not end it.";
    return box + (box.back() == '.' ? "" : ".") +
           " The answer script (XN_UI_SCRIPT) answered that message, and its steps did not end " +
           key + ".";
}

// The text of error; for a registry store that cannot be read, or that a change would make too
// large, the store and what is wrong follow, unless the text says so already; for a window
// nobody could answer, what would answer it.
std::string errorText(DWORD error)
{
    std::string text = SystemErrorText(error);
    const std::string problem = RegLastStoreProblem();
    if ((error == ERROR_BADDB || error == ERROR_FILE_TOO_LARGE) && !problem.empty() &&
        text.find(problem) == std::string::npos) {
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        text += ": the registry store " + RegStorePath() + ": " + problem + ".";
    }
    if (error == ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION) {
        if (const std::string leftUp = leftUpByScript(); !leftUp.empty())
            return leftUp;
        text += std::string(text.empty() ? "" : " ") + NOBODY_TO_ANSWER;
    }
    return text;
}

// "CALL failed (error N): the error's text", for the last error.
std::string failure(const char* call)
{
    const DWORD error = GetLastError();
    return std::string(call) + " failed (error " + std::to_string(error) + "): " + errorText(error);
}

bool failed(const char* call)
{
    std::fprintf(stderr, "xnspool: %s\n", failure(call).c_str());
    return false;
}

// The starts of the monitor's job status lines that say where a job stands: the spool file
// of a started document, the server it is being sent to, their answer when they took it, the
// spool file kept for another try.
const char* const SPOOL_FILE = "Spool file: ";
const char* const SENDING_TO = "Sending to: ";
const char* const JOB_PRINTED = "Printed: ";
const char* const SPOOL_FILE_KEPT = "Spool file kept: ";

// A job's status as the monitor set it: the reason it did not print (its other lines, as one),
// and what its tagged lines say.
struct JobStatus {
    std::string reason, spoolFile, sendingTo, answer, keptFile;
};

JobStatus readStatus(const std::string& status)
{
    JobStatus job;
    size_t at = 0;
    while (at <= status.size()) {
        size_t end = status.find('\n', at);
        if (end == std::string::npos)
            end = status.size();
        const std::string line = status.substr(at, end - at);
        bool tagged = false;
        for (auto [tag, field] : {std::pair{SPOOL_FILE, &job.spoolFile},
                                  {SENDING_TO, &job.sendingTo},
                                  {JOB_PRINTED, &job.answer},
                                  {SPOOL_FILE_KEPT, &job.keptFile}}) {
            if (!tagged && line.rfind(tag, 0) == 0) {
                *field = line.substr(std::strlen(tag));
                tagged = true;
            }
        }
        if (!tagged && !line.empty())
            job.reason += (job.reason.empty() ? "" : " ") + line;
        at = end + 1;
    }
    return job;
}

std::u16string wide(const std::string& text)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::u16string out(static_cast<size_t>(n > 0 ? n : 1), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
}

std::string narrow(const WCHAR* text)
{
    if (!text)
        return "";
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string narrow(const char* text)
{
    return text ? text : "";
}

// A port as EnumPorts level 2 describes it.
struct PortLine {
    std::string name, monitor, description;
    DWORD type = 0;
};

// The monitor's functions, whichever way the build hands them out, in 8-bit text.
class Monitor
{
public:
    virtual ~Monitor() = default;
    virtual BOOL enumPorts(DWORD level, BYTE* buffer, DWORD size, DWORD* needed,
                           DWORD* returned) = 0;
    // The names or lines from a filled buffer of that level.
    virtual std::vector<PortLine> readPorts(DWORD level, const BYTE* buffer, DWORD count) = 0;
    virtual BOOL openPort(const std::string& name, HANDLE* port) = 0;
    virtual BOOL startDocPort(HANDLE port, const std::string& printer, DWORD jobId,
                              const std::string& document) = 0;
    virtual BOOL writePort(HANDLE port, BYTE* bytes, DWORD size, DWORD* written) = 0;
    virtual BOOL endDocPort(HANDLE port) = 0;
    virtual BOOL closePort(HANDLE port) = 0;
    virtual BOOL addPort() = 0;
    virtual BOOL configurePort(const std::string& name) = 0;
    virtual BOOL deletePort(const std::string& name) = 0;
};

template <class C> std::vector<PortLine> portLines(DWORD level, const BYTE* buffer, DWORD count)
{
    std::vector<PortLine> lines;
    for (DWORD i = 0; i < count; ++i) {
        PortLine line;
        if (level == 1) {
            line.name = narrow(reinterpret_cast<const PortInfo1<C>*>(buffer)[i].pName);
        } else {
            const auto& info = reinterpret_cast<const PortInfo2<C>*>(buffer)[i];
            line = {narrow(info.pPortName), narrow(info.pMonitorName),
                    narrow(info.pDescription), info.fPortType};
        }
        lines.push_back(line);
    }
    return lines;
}

template <class F> bool bind(HMODULE module, const char* name, F& function)
{
    function = reinterpret_cast<F>(GetProcAddress(module, name));
    if (!function)
        std::fprintf(stderr, "xnspool: the monitor does not export %s\n", name);
    return function != nullptr;
}

// RQMMONNT: the port functions by name, 16-bit text.
class WideMonitor : public Monitor
{
public:
    bool load(HMODULE module)
    {
        InitializeMonitorFn initialize = nullptr;
        if (!bind(module, "InitializeMonitor", initialize))
            return false;
        std::u16string root = wide(REGISTRY_ROOT);
        if (!initialize(root.data()))
            return failed("InitializeMonitor");
        return bind(module, "EnumPortsW", enumPortsW) && bind(module, "OpenPort", openPortW) &&
               bind(module, "StartDocPort", startDocPortW) &&
               bind(module, "WritePort", writePortW) && bind(module, "ReadPort", readPortW) &&
               bind(module, "EndDocPort", endDocPortW) && bind(module, "ClosePort", closePortW) &&
               bind(module, "AddPortW", addPortW) &&
               bind(module, "ConfigurePortW", configurePortW) &&
               bind(module, "DeletePortW", deletePortW);
    }

    BOOL enumPorts(DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) override
    {
        return enumPortsW(nullptr, level, buffer, size, needed, returned);
    }
    std::vector<PortLine> readPorts(DWORD level, const BYTE* buffer, DWORD count) override
    {
        return portLines<WCHAR>(level, buffer, count);
    }
    BOOL openPort(const std::string& name, HANDLE* port) override
    {
        std::u16string w = wide(name);
        return openPortW(w.data(), port);
    }
    BOOL startDocPort(HANDLE port, const std::string& printer, DWORD jobId,
                      const std::string& document) override
    {
        std::u16string p = wide(printer), d = wide(document), type = u"RAW";
        DOC_INFO_1W info{d.data(), nullptr, type.data()};
        return startDocPortW(port, p.data(), jobId, 1, reinterpret_cast<BYTE*>(&info));
    }
    BOOL writePort(HANDLE port, BYTE* bytes, DWORD size, DWORD* written) override
    {
        return writePortW(port, bytes, size, written);
    }
    BOOL endDocPort(HANDLE port) override { return endDocPortW(port); }
    BOOL closePort(HANDLE port) override { return closePortW(port); }
    BOOL addPort() override
    {
        std::u16string monitor = wide(MONITOR_NAME);
        return addPortW(nullptr, nullptr, monitor.data());
    }
    BOOL configurePort(const std::string& name) override
    {
        std::u16string w = wide(name);
        return configurePortW(nullptr, nullptr, w.data());
    }
    BOOL deletePort(const std::string& name) override
    {
        std::u16string w = wide(name);
        return deletePortW(nullptr, nullptr, w.data());
    }

private:
    EnumPortsWFn enumPortsW = nullptr;
    OpenPortWFn openPortW = nullptr;
    StartDocPortWFn startDocPortW = nullptr;
    WritePortFn writePortW = nullptr;
    ReadPortFn readPortW = nullptr;
    EndDocPortFn endDocPortW = nullptr;
    ClosePortFn closePortW = nullptr;
    AddPortWFn addPortW = nullptr;
    ConfigurePortWFn configurePortW = nullptr;
    DeletePortWFn deletePortW = nullptr;
};

// RQMMON95: the table of InitializeMonitorEx, 8-bit text.
class TableMonitor : public Monitor
{
public:
    bool load(HMODULE module)
    {
        InitializeMonitorExFn initialize = nullptr;
        if (!bind(module, "InitializeMonitorEx", initialize))
            return false;
        std::string root = REGISTRY_ROOT;
        if (!initialize(root.data(), &table))
            return failed("InitializeMonitorEx");
        const void* entries[] = {
            reinterpret_cast<const void*>(table.pfnEnumPorts),
            reinterpret_cast<const void*>(table.pfnOpenPort),
            reinterpret_cast<const void*>(table.pfnStartDocPort),
            reinterpret_cast<const void*>(table.pfnWritePort),
            reinterpret_cast<const void*>(table.pfnReadPort),
            reinterpret_cast<const void*>(table.pfnEndDocPort),
            reinterpret_cast<const void*>(table.pfnClosePort),
            reinterpret_cast<const void*>(table.pfnAddPort),
            reinterpret_cast<const void*>(table.pfnConfigurePort),
            reinterpret_cast<const void*>(table.pfnDeletePort)};
        for (const void* entry : entries) {
            if (!entry) {
                std::fprintf(stderr, "xnspool: the monitor table is incomplete\n");
                return false;
            }
        }
        return true;
    }

    BOOL enumPorts(DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) override
    {
        return table.pfnEnumPorts(nullptr, level, buffer, size, needed, returned);
    }
    std::vector<PortLine> readPorts(DWORD level, const BYTE* buffer, DWORD count) override
    {
        return portLines<char>(level, buffer, count);
    }
    BOOL openPort(const std::string& name, HANDLE* port) override
    {
        std::string n = name;
        return table.pfnOpenPort(n.data(), port);
    }
    BOOL startDocPort(HANDLE port, const std::string& printer, DWORD jobId,
                      const std::string& document) override
    {
        std::string p = printer, d = document, type = "RAW";
        DOC_INFO_1A info{d.data(), nullptr, type.data()};
        return table.pfnStartDocPort(port, p.data(), jobId, 1, reinterpret_cast<BYTE*>(&info));
    }
    BOOL writePort(HANDLE port, BYTE* bytes, DWORD size, DWORD* written) override
    {
        return table.pfnWritePort(port, bytes, size, written);
    }
    BOOL endDocPort(HANDLE port) override { return table.pfnEndDocPort(port); }
    BOOL closePort(HANDLE port) override { return table.pfnClosePort(port); }
    BOOL addPort() override
    {
        std::string monitor = MONITOR_NAME;
        return table.pfnAddPort(nullptr, nullptr, monitor.data());
    }
    BOOL configurePort(const std::string& name) override
    {
        std::string n = name;
        return table.pfnConfigurePort(nullptr, nullptr, n.data());
    }
    BOOL deletePort(const std::string& name) override
    {
        std::string n = name;
        return table.pfnDeletePort(nullptr, nullptr, n.data());
    }

private:
    MONITOR table{};
};

// Size, then fill, sized again while another process adds ports in between.
bool enumPorts(Monitor& monitor, DWORD level, std::vector<PortLine>& lines)
{
    lines.clear();
    SizedBuffer buffer;
    DWORD returned = 0;
    if (!buffer.fill([&](BYTE* bytes, DWORD size, DWORD* needed) {
            return monitor.enumPorts(level, bytes, size, needed, &returned);
        })) {
        // Before the first port is added there is no port list: that is no port.
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return true;
        return failed("EnumPorts");
    }
    lines = monitor.readPorts(level, buffer.bytes(), returned);
    return true;
}

// The two levels must name the same ports; a port added or deleted between them is read again,
// as often as a buffer is sized.
int listPorts(Monitor& monitor)
{
    std::vector<PortLine> names, lines;
    const auto sameNames = [&] {
        return std::equal(names.begin(), names.end(), lines.begin(), lines.end(),
                          [](const PortLine& a, const PortLine& b) { return a.name == b.name; });
    };
    bool same = false;
    for (int attempt = 0; !same && attempt < SizedBuffer::ATTEMPTS; ++attempt) {
        if (!enumPorts(monitor, 1, names) || !enumPorts(monitor, 2, lines))
            return 1;
        same = sameNames();
    }
    for (const PortLine& line : lines)
        printOutput("%s\t%s\t%s\n", line.name.c_str(), line.monitor.c_str(),
                    line.description.c_str());
    if (!same) {
        std::fprintf(stderr, "xnspool: the port list changed while it was read\n");
        return 1;
    }
    return 0;
}

std::string signalName(int signal)
{
    if (const char* name = sigabbrev_np(signal))
        return std::string("SIG") + name;
    return "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
}

// Set once the main thread stands still for good (see StopSignals::abandon): by the main
// thread's handler, read by the watching thread.
std::atomic<bool> mainParked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void parkHere(int)
{
    mainParked.store(true);
    for (;;)
        pause();
}

// The stop signals while xnspool prints: SIGINT, SIGTERM and every other signal that would end
// it and that it can take (SIGHUP of a closed terminal, SIGQUIT ...), unless the caller had it
// ignored (nohup). They are blocked on every thread and
// taken by a thread of their own, so that none cuts a call into the monitor short (a send a
// signal broke off would leave a server with part of a job). The first asks xnspool to stop: a
// document being spooled is cancelled at once, a job being sent is let end. A second one while
// a job is being sent ends xnspool at once, after the lines of the run's jobs are written.
// A signal is taken from the kernel and recorded under one lock, by the watching thread or by
// the main thread where it decides (stopCame), so that a signal sent before a decision is never
// found neither pending nor recorded.
class StopSignals
{
public:
    // Blocks the signals on the calling thread, and so on every thread it starts from then on.
    static void block()
    {
        pthread_sigmask(SIG_BLOCK, &waitedSignals(), nullptr);
    }

    // On the main thread, which blocked the signals (block) before anything started a thread.
    bool start()
    {
        if (pipe2(wake, O_CLOEXEC) != 0)
            return false;
        if (pipe2(quit, O_CLOEXEC) != 0 ||
            (pending = signalfd(-1, &waitedSignals(), SFD_NONBLOCK | SFD_CLOEXEC)) < 0) {
            closeAll();
            return false;
        }
        struct sigaction park = {};
        park.sa_handler = parkHere;
        sigemptyset(&park.sa_mask);
        sigaction(parkSignal(), &park, nullptr);
        mainThread = pthread_self();
        block();
        try {
            watcher = std::thread([this] { watch(); });
        } catch (const std::system_error& failure) {
            closeAll();
            watcherFailed = true;
            errno = failure.code().value();
            return false;
        }
        // A stop ends the wait for a lock that another program holds.
        SetStoreLockWaitEnd(wake[0]);
        return true;
    }

    // Ends the watching. A signal sent before is taken still (the watcher may not have run
    // since), so that the run's end says it; one that comes later stays blocked and pending, as
    // the run ends.
    void finish()
    {
        if (!watcher.joinable())
            return;
        const char byte = 1;
        while (write(quit[1], &byte, 1) < 0 && errno == EINTR) {
        }
        watcher.join();
        stopCame();
        SetStoreLockWaitEnd(-1);
        closeAll();
    }

    // Set when start failed because the watching thread could not start.
    bool watcherFailed = false;

    // The first stop signal recorded, 0 while none was.
    int stopped() const { return first.load(); }
    // The first stop signal, taking one that was sent but not yet taken: where the main thread
    // decides what a signal changes.
    int stopCame()
    {
        std::lock_guard<std::mutex> hold(lock);
        return takeFirst();
    }
    // Readable once a stop signal came.
    int wakeDescriptor() const { return wake[0]; }

    // The job whose line a second signal would write: its head ("job N "doc" of printer P"),
    // the files left after it.
    void jobStarted(DWORD job, const std::string& head, const std::string& port, size_t left,
                    const std::string& nextFile)
    {
        std::lock_guard<std::mutex> hold(lock);
        current = Current{job, head, port, "", false, left, nextFile};
    }
    // Its spool file, whose sending a second signal ends at once; false, and nothing begins,
    // when a stop signal came before: the document was still being spooled then.
    bool sendingBegins(const std::string& spoolFile)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (takeFirst() != 0)
            return false;
        current.spoolFile = spoolFile;
        current.sending = true;
        return true;
    }
    // After EndDocPort returned; never returns when a second signal took the job over.
    void sendingEnded()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            current.sending = false;
            if (!abandoned)
                return;
        }
        for (;;)
            pause();
    }

    // A printed job's line, said only when a signal stops the run (sayHeldIfStopped).
    void printed(const std::string& line)
    {
        std::lock_guard<std::mutex> hold(lock);
        held.push_back(line);
    }
    // The held lines, once a signal stopped the run.
    void sayHeldIfStopped()
    {
        std::lock_guard<std::mutex> hold(lock);
        if (first.load())
            sayHeld();
    }

    static std::string remainingLine(int signal, size_t left, const std::string& nextFile)
    {
        return "xnspool: stopped by " + signalName(signal) + ": " +
               std::to_string(left) + " file(s) not printed, from " + nextFile + " on\n";
    }

private:
    struct Current {
        DWORD job = 0;
        std::string head, port, spoolFile;
        bool sending = false;
        size_t left = 0;
        std::string nextFile;
    };

    static int parkSignal() { return SIGRTMIN; }
    // The stop signals, as their dispositions were when first asked for (by block, before any
    // thread started): SIGINT and SIGTERM, and the others left to end the program. A fault's
    // signal (SIGSEGV, SIGABRT ...) is none.
    static const sigset_t& waitedSignals()
    {
        static const sigset_t signals = [] {
            sigset_t set;
            sigemptyset(&set);
            std::vector<int> ending = {SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,
                                       SIGTERM,   SIGUSR1, SIGUSR2, SIGSTKFLT, SIGVTALRM,
                                       SIGPROF,   SIGIO,   SIGPWR,  SIGXCPU};
            for (int signal = parkSignal() + 1; signal <= SIGRTMAX; ++signal)
                ending.push_back(signal);
            for (const int signal : ending) {
                struct sigaction now = {};
                if (signal == SIGINT || signal == SIGTERM ||
                    (sigaction(signal, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
                     now.sa_handler == SIG_DFL))
                    sigaddset(&set, signal);
            }
            return set;
        }();
        return signals;
    }

    // A stop signal sent to the process (or to the calling thread) and not yet taken, taken
    // now; 0 when there is none. Under the lock.
    int takePending()
    {
        signalfd_siginfo info{};
        for (;;) {
            const ssize_t n = read(pending, &info, sizeof info);
            if (n < 0 && errno == EINTR)
                continue;
            if (n != static_cast<ssize_t>(sizeof info))
                return 0;
            // Raised by a write of xnspool's own to a pipe nobody reads (its standard error):
            // that write failed, and the run goes on; one that another process sends stops it.
            if (info.ssi_signo == SIGPIPE && info.ssi_pid == static_cast<uint32_t>(getpid()))
                continue;
            return static_cast<int>(info.ssi_signo);
        }
    }

    // The first stop signal, taken now when none was recorded yet. Under the lock.
    int takeFirst()
    {
        if (first.load() == 0)
            record(takePending());
        return first.load();
    }

    // The first stop signal, once taken: from now on each wait that a stop ends ends. Under
    // the lock.
    void record(int signal)
    {
        if (signal == 0)
            return;
        first.store(signal);
        const char byte = 1;
        while (write(wake[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }

    void closeAll()
    {
        for (int* descriptor : {&wake[0], &wake[1], &quit[0], &quit[1], &pending}) {
            if (*descriptor >= 0)
                close(*descriptor);
            *descriptor = -1;
        }
    }

    void sayHeld()
    {
        for (const std::string& line : held)
            std::fprintf(stderr, "%s", line.c_str());
        held.clear();
    }

    void watch()
    {
        pollfd waits[2] = {{pending, POLLIN, 0}, {quit[0], POLLIN, 0}};
        for (;;) {
            if (poll(waits, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return; // what is pending is taken at the end (finish)
            }
            if (waits[1].revents != 0)
                return;
            int signal = 0;
            {
                std::lock_guard<std::mutex> hold(lock);
                signal = takePending();
                if (signal == 0)
                    continue;
                if (first.load() == 0) {
                    // Ending a wait for a lock keeps the job unsent: it is not let end.
                    const bool waitEnds = StoreLockWaited();
                    record(signal);
                    if (!waitEnds)
                        letEnd(signal);
                    continue;
                }
            }
            abandon(signal);
        }
    }

    // The first signal lets a job being sent end: the user hears so at once, and how to end
    // xnspool sooner. Under the lock.
    void letEnd(int signal)
    {
        if (current.sending)
            std::fprintf(stderr,
                         "xnspool: %s came while %s is handed to its server: that is let end; "
                         "a second %s ends xnspool at once\n",
                         signalName(signal).c_str(), current.head.c_str(),
                         signalName(signal).c_str());
    }

    // A second signal while a job is being sent: the main thread is stopped where it stands, so
    // the monitor neither sends nor deletes anything more, and the lines of the run say what
    // became of each job: the printed ones, this one (kept, and whether the server may have it
    // already, or sent and answered when its spool file is gone) and the files not begun.
    void abandon(int signal)
    {
        Current job;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (!current.sending || abandoned)
                return;
            job = current;
        }
        const std::string target = readStatus(SpoolerJobStatus(job.job)).sendingTo;
        const std::string ended = "a second " + signalName(signal) + " ended xnspool";
        const std::string again =
            "\"xnspool print --port " + job.port + " " + job.spoolFile + "\", then delete it\n";
        const std::string kept =
            "xnspool: " + job.head +
            (target.empty() ? " was not sent when " + ended + ": the server does not have it. "
                            : " was being sent to " + target + " when " + ended +
                                  ": the server may already have it. ") +
            "Its spool file " + job.spoolFile + " is kept: " +
            (target.empty() ? "print it again with "
                            : "unless the server lists the job, print it again with ") +
            again;
        const std::string gone =
            job.spoolFile.empty()
                ? "xnspool: " + job.head + " was handed to its server when " + ended +
                      ": its spool file is not known; look in the spool folder and at the "
                      "server's queue before printing it again\n"
                : "xnspool: " + job.head + " had its spool file removed already when " + ended +
                      ": the server took the job, or a window said why it will not print\n";
        const std::string rest =
            job.left > 0 ? remainingLine(signal, job.left, job.nextFile) : std::string();
        std::string before;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (!current.sending)
                return; // the main thread ended the job meanwhile and says it itself
            abandoned = true;
            for (const std::string& line : held)
                before += line;
        }
        pthread_kill(mainThread, parkSignal());
        for (int i = 0; i < 2000 && !mainParked.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Only calls that are safe while the main thread stands still, wherever it stands.
        const std::string& line =
            !job.spoolFile.empty() && access(job.spoolFile.c_str(), F_OK) == 0 ? kept : gone;
        for (const std::string* text :
             std::initializer_list<const std::string*>{&before, &line, &rest})
            writeAll(*text);
        _exit(128 + signal);
    }

    static void writeAll(const std::string& text)
    {
        size_t at = 0;
        while (at < text.size()) {
            const ssize_t n = write(STDERR_FILENO, text.data() + at, text.size() - at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            at += static_cast<size_t>(n);
        }
    }

    int wake[2] = {-1, -1};
    int quit[2] = {-1, -1};
    // The stop signals' descriptor (signalfd): read, a signal is taken.
    int pending = -1;
    pthread_t mainThread{};
    std::thread watcher;
    std::atomic<int> first{0};
    std::mutex lock;
    Current current;
    bool abandoned = false;
    std::vector<std::string> held;
};

struct PrintRequest {
    std::string port, printer, user, document;
    std::vector<std::string> files;
};

// Up to size bytes of the input: 0 at its end, -1 on a failure (errno says which), -2 once a
// stop signal came, also while the input waits for a producer. A regular file never keeps a
// read waiting, so only other inputs are waited on beside the stop signals.
ssize_t readInput(int input, bool regular, BYTE* buffer, size_t size, const StopSignals& signals)
{
    pollfd waits[2] = {{input, POLLIN, 0}, {signals.wakeDescriptor(), POLLIN, 0}};
    for (;;) {
        if (signals.stopped())
            return -2;
        if (!regular) {
            if (poll(waits, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (signals.stopped())
                return -2;
            if (waits[0].revents == 0)
                continue;
        }
        const ssize_t n = read(input, buffer, size);
        if (n < 0 && (errno == EINTR || (!regular && (errno == EAGAIN || errno == EWOULDBLOCK))))
            continue;
        return n;
    }
}

// Sends one file through the port as one job; EndDocPort follows every StartDocPort. A job
// that did not reach its server or daemon is reported in one line, with the reason; one that
// did, in a line said only when a signal stops the run. index: the file's place in the request.
bool printFile(Monitor& monitor, HANDLE port, const PrintRequest& request, size_t index,
               StopSignals& signals)
{
    const std::string& file = request.files[index];
    // Opened without waiting: a named pipe's writer is waited for where a stop ends the wait.
    const int input =
        file == "-" ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (input < 0) {
        std::fprintf(stderr, "xnspool: %s cannot be opened: %s\n", Quoted(file).c_str(),
                     std::strerror(errno));
        return false;
    }
    const auto closeInput = [&] {
        if (input != STDIN_FILENO)
            close(input);
    };
    const std::string document = !request.document.empty() ? request.document
                                 : file == "-"             ? "Standard input"
                                                           : file;
    char machine[256] = {};
    DWORD machineSize = sizeof machine;
    GetComputerNameA(machine, &machineSize);
    const DWORD job =
        SpoolerAddJob(request.printer.c_str(), request.user.c_str(), document.c_str(), machine);
    if (job == 0) {
        failed("adding the job");
        closeInput();
        return false;
    }
    const std::string head =
        "job " + std::to_string(job) + " \"" + document + "\" of printer " + request.printer;
    const size_t left = request.files.size() - index - 1;
    signals.jobStarted(job, head, request.port, left, left > 0 ? request.files[index + 1] : "");
    PlatformHoldPoint("print.started");
    // The first call that failed, with its error's text, or the input's failure.
    std::string failedCall, callText, readFailure;
    DWORD callError = ERROR_SUCCESS;
    auto fail = [&](const char* call) {
        if (!failedCall.empty())
            return;
        callError = GetLastError();
        failedCall = std::string(call) + " failed (error " + std::to_string(callError) + ")";
        callText = errorText(callError);
    };
    int interruption = 0;
    if (!monitor.startDocPort(port, request.printer, job, document)) {
        fail("StartDocPort");
    } else {
        struct stat about = {};
        const bool regular = fstat(input, &about) == 0 && S_ISREG(about.st_mode);
        std::vector<BYTE> chunk(CHUNK);
        ssize_t n = 0;
        bool writing = true;
        while (writing &&
               (n = readInput(input, regular, chunk.data(), chunk.size(), signals)) > 0) {
            for (ssize_t at = 0; writing && at < n;) {
                DWORD written = 0;
                if (!monitor.writePort(port, chunk.data() + at, static_cast<DWORD>(n - at),
                                       &written)) {
                    fail("WritePort");
                    writing = false;
                } else if (written == 0) {
                    SetLastError(ERROR_WRITE_FAULT);
                    fail("WritePort");
                    writing = false;
                }
                at += written;
            }
        }
        const int readError = errno;
        interruption = n == -2 ? signals.stopped() : 0;
        if (!interruption && !(writing && n < 0)) {
            PlatformHoldPoint("print.spooled");
            if (!signals.sendingBegins(readStatus(SpoolerJobStatus(job)).spoolFile))
                interruption = signals.stopped();
        }
        if (interruption) {
            // Ended as a spooler ends a job it aborts: cancelled, so the monitor removes its
            // spool file and sends none of it.
            SpoolerRemoveJob(job);
        } else if (writing && n < 0) {
            readFailure = file + " cannot be read: " + std::strerror(readError);
            // What the monitor spooled is not the whole document: the job is cancelled, so the
            // monitor sends nothing of it.
            SpoolerRemoveJob(job);
        }
        const BOOL ended = monitor.endDocPort(port);
        signals.sendingEnded();
        if (!ended)
            fail("EndDocPort");
    }
    const JobStatus status = readStatus(SpoolerJobStatus(job));
    const bool printed =
        !interruption && failedCall.empty() && readFailure.empty() && status.reason.empty();
    signals.sayHeldIfStopped();
    if (interruption) {
        std::fprintf(stderr,
                     "xnspool: %s was interrupted by %s and cancelled: its spool file is removed, "
                     "nothing was sent\n",
                     head.c_str(), signalName(interruption).c_str());
    } else if (printed) {
        signals.printed("xnspool: " + head + " was printed" +
                        (status.answer.empty() ? "" : ": " + status.answer) + "\n");
    } else {
        // The monitor's text says most; the failing call and its error say the rest.
        std::string why = readFailure;
        if (why.empty() && !failedCall.empty()) {
            why = failedCall + ": " + (status.reason.empty() ? callText : status.reason);
            // The call's text says what would answer the window, or what the script left up.
            if (callError == ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION && !status.reason.empty() &&
                why.find(NOBODY_TO_ANSWER) == std::string::npos)
                why += std::string(why.back() == '.' ? " " : ". ") +
                       (callText.find(NOBODY_TO_ANSWER) != std::string::npos ? NOBODY_TO_ANSWER
                                                                               : callText);
        } else if (why.empty()) {
            why = status.reason;
        }
        std::string line = head + " was not printed: " + why;
        if (!status.keptFile.empty())
            line += std::string(why.back() == '.' ? "" : ".") + " Its spool file " +
                    status.keptFile + " is kept: print it again with \"xnspool print --port " +
                    request.port + " " + status.keptFile + "\", then delete it";
        std::fprintf(stderr, "xnspool: %s\n", line.c_str());
    }
    // This spooler keeps no queue once it ends: the job leaves its table either way.
    SpoolerRemoveJob(job);
    closeInput();
    return printed;
}

// Port names compare as the monitor compares them: ignoring letter case.
bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Why a port is not there: the ports there are, or the registry store that has none, or that
// the store named is not there at all.
void sayNoPort(const std::string& name, const std::vector<std::string>& ports)
{
    std::string why;
    for (const std::string& port : ports)
        why += (why.empty() ? "the ports are: " : ", ") + port;
    if (why.empty()) {
        const std::string store = RegStorePath();
        std::error_code error;
        why = std::filesystem::exists(store, error) || error
                  ? "the registry store " + store + " holds no port yet"
                  : "the registry store " + store +
                        " does not exist (XN_REGISTRY names the store), so the monitor has no "
                        "port yet";
        why += " (xnspool add-port adds one)";
    }
    std::fprintf(stderr, "xnspool: there is no port %s; %s\n", Quoted(name).c_str(),
                 why.c_str());
}

// As a spooler does, xnspool uses only a port the monitor lists: a name typed wrong is refused
// before the monitor is asked anything of it, naming the ports there are.
bool portListed(Monitor& monitor, const std::string& name)
{
    std::vector<PortLine> ports;
    if (!enumPorts(monitor, 1, ports))
        return false;
    if (std::any_of(ports.begin(), ports.end(),
                    [&](const PortLine& line) { return sameName(line.name, name); }))
        return true;
    std::vector<std::string> names;
    for (const PortLine& line : ports)
        names.push_back(line.name);
    sayNoPort(name, names);
    return false;
}

int print(Monitor& monitor, PrintRequest request)
{
    if (request.printer.empty())
        request.printer = request.port;
    if (request.user.empty()) {
        char user[256] = {};
        DWORD size = sizeof user;
        if (GetUserNameA(user, &size))
            request.user = user;
    }
    StopSignals signals;
    // The files begun, once the port is open.
    size_t done = 0;
    bool opened = false;
    if (!signals.start()) {
        const int error = errno;
        std::fprintf(stderr, "xnspool: nothing was printed: the stop signals cannot be watched%s: %s\n",
                     signals.watcherFailed ? " (their thread cannot start)" : "",
                     std::strerror(error));
        return 1;
    }
    const int rc = [&] {
        if (!portListed(monitor, request.port))
            return 1;
        HANDLE port = nullptr;
        if (!monitor.openPort(request.port, &port)) {
            failed("OpenPort");
            return 1;
        }
        opened = true;
        // Each job's one line says what its monitor's unseen boxes said.
        UiReportUnseenBoxes(false);
        bool ok = true;
        for (; done < request.files.size() && !signals.stopCame(); ++done)
            ok = printFile(monitor, port, request, done, signals) && ok;
        UiReportUnseenBoxes(true);
        PlatformHoldPoint("print.ended");
        if (!monitor.closePort(port))
            ok = failed("ClosePort");
        return ok ? 0 : 1;
    }();
    // A signal that came before the watching ended stops the run even when its watcher had no
    // time to take it: the lines and the exit code say so.
    signals.finish();
    if (const int signal = opened ? signals.stopped() : 0) {
        signals.sayHeldIfStopped();
        if (done < request.files.size())
            std::fprintf(
                stderr, "%s",
                StopSignals::remainingLine(signal, request.files.size() - done, request.files[done])
                    .c_str());
        return 128 + signal;
    }
    return rc;
}

// The print command's options and files; empty, or what is wrong with them.
std::string printRequest(const std::vector<std::string>& args, PrintRequest& request)
{
    size_t i = 1;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; i += 2) {
        const std::string& option = args[i];
        std::string* field = option == "--port"       ? &request.port
                             : option == "--printer"  ? &request.printer
                             : option == "--user"     ? &request.user
                             : option == "--document" ? &request.document
                                                      : nullptr;
        if (!field)
            return "unknown option " + option;
        if (i + 1 == args.size())
            return option + " needs a value";
        *field = args[i + 1];
    }
    request.files.assign(args.begin() + static_cast<long>(i), args.end());
    if (request.port.empty())
        return "print needs --port NAME";
    if (request.files.empty())
        return "print needs a file to print, or - for standard input";
    return "";
}

// What is wrong with a command line (without its --build), before anything is loaded; empty
// when it can run.
std::string commandLineFault(const std::vector<std::string>& args)
{
    if (args.empty())
        return "no command given";
    const std::string& command = args[0];
    const size_t operands = args.size() - 1;
    if (command == "ports" || command == "add-port")
        return operands == 0 ? "" : command + " takes no argument, not " + Quoted(args[1]);
    if (command == "configure-port" || command == "delete-port" || command == "show-port")
        return operands == 1   ? ""
               : operands == 0 ? command + " needs the name of a port"
                               : command + " takes one port name, not also " + Quoted(args[2]);
    if (command == "print") {
        PrintRequest request;
        return printRequest(args, request);
    }
    return "unknown command " + Quoted(command);
}

int run(Monitor& monitor, const std::vector<std::string>& args)
{
    const std::string& command = args[0];
    if (command == "ports" && args.size() == 1)
        return listPorts(monitor);
    if (command == "add-port" && args.size() == 1)
        return monitor.addPort() ? 0 : (failed("AddPort"), 1);
    if (command == "configure-port" && args.size() == 2) {
        if (!portListed(monitor, args[1]))
            return 1;
        return monitor.configurePort(args[1]) ? 0 : (failed("ConfigurePort"), 1);
    }
    if (command == "delete-port" && args.size() == 2) {
        if (!portListed(monitor, args[1]))
            return 1;
        return monitor.deletePort(args[1]) ? 0 : (failed("DeletePort"), 1);
    }
    PrintRequest request;
    if (!printRequest(args, request).empty())
        return usage();
    // Said before any job is made: a closed input holds no document.
    if (standardStreamWasClosed(STDIN_FILENO) &&
        std::find(request.files.begin(), request.files.end(), "-") != request.files.end()) {
        std::fprintf(stderr, "xnspool: - cannot be read: standard input is closed; nothing was "
                             "printed\n");
        return 1;
    }
    return print(monitor, request);
}

// The port keys of the registry, as the monitor lists them: a key too long for a port name is
// none.
std::vector<std::string> registryPorts()
{
    std::vector<std::string> names;
    HKEY ports = nullptr;
    const std::string path = std::string(REGISTRY_ROOT) + "\\Ports";
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &ports) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        char name[PORT_NAME_CHARACTERS + 1] = {};
        DWORD size = sizeof name;
        const LONG rc = RegEnumKeyEx(ports, index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_SUCCESS)
            names.emplace_back(name);
        else if (rc != ERROR_MORE_DATA)
            break;
    }
    RegCloseKey(ports);
    return names;
}

// The values the monitor keeps for a port, one "name=value" line each; a value the port does
// not have (a new port has no "Device") is left out.
int showPort(const std::string& name)
{
    HKEY key = nullptr;
    const std::string path = std::string(REGISTRY_ROOT) + "\\Ports\\" + name;
    const LONG rc = name.empty() || name.find('\\') != std::string::npos
                        ? ERROR_FILE_NOT_FOUND
                        : RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) {
        // A store that cannot be read is named with its fault, not taken for a missing port.
        if (rc == ERROR_FILE_NOT_FOUND)
            sayNoPort(name, registryPorts());
        else
            std::fprintf(stderr, "xnspool: the port %s cannot be read (error %ld): %s\n",
                         Quoted(name).c_str(), static_cast<long>(rc),
                         errorText(static_cast<DWORD>(rc)).c_str());
        return 1;
    }
    for (const char* value : {"Host", "Port", "Printer", "Server", "Device"}) {
        char text[512] = {};
        DWORD size = sizeof text - 1, type = 0;
        if (RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ)
            printOutput("%s=%s\n", value, text);
    }
    RegCloseKey(key);
    return 0;
}

int runSpooler(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end())
        return usage(true);
    std::string build = "nt";
    if (!args.empty() && args[0] == "--build") {
        if (args.size() < 2)
            return usage(false, "--build needs nt or 95");
        build = args[1];
        args.erase(args.begin(), args.begin() + 2);
        if (build != "nt" && build != "95")
            return usage(false, "--build takes nt or 95, not " + Quoted(build));
    }
    if (const std::string fault = commandLineFault(args); !fault.empty())
        return usage(false, fault);
    if (args.size() == 2 && args[0] == "show-port")
        return showPort(args[1]);
    // A stop signal of a print is taken by a thread of its own (StopSignals): from here on no
    // other thread, not even one that loading the monitor starts, may take one.
    if (args[0] == "print")
        StopSignals::block();
    const char* library = build == "nt" ? "RQMMONNT.dll" : "RQMMON95.dll";
    HMODULE module = LoadLibrary(library);
    if (!module) {
        const DWORD error = GetLastError();
        std::fprintf(stderr, "xnspool: the monitor %s cannot be loaded (error %lu): %s\n", library,
                     static_cast<unsigned long>(error), errorText(error).c_str());
        return 1;
    }
    int rc = 1;
    {
        std::unique_ptr<Monitor> monitor;
        if (build == "nt") {
            auto wideMonitor = std::make_unique<WideMonitor>();
            if (wideMonitor->load(module))
                monitor = std::move(wideMonitor);
        } else {
            auto tableMonitor = std::make_unique<TableMonitor>();
            if (tableMonitor->load(module))
                monitor = std::move(tableMonitor);
        }
        if (monitor)
            rc = run(*monitor, args);
    }
    FreeLibrary(module);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    startProcess();
    return endProgram(runSpooler(argc, argv));
}
