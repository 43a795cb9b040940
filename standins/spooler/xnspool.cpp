// The print spooler stand-in: loads a port monitor library the way the Windows spooler does and
// prints files through one of its ports, or lists, adds, configures and deletes its ports.
//
//   xnspool [--build nt|95] ports
//   xnspool [--build nt|95] add-port
//   xnspool [--build nt|95] configure-port NAME
//   xnspool [--build nt|95] delete-port NAME
//   xnspool [--build nt|95] print --port NAME [--printer P] [--user U] [--document T] FILE...|-
//   xnspool [--build nt|95] show-port NAME
//
// "nt" (the default) loads RQMMONNT, whose port functions are exported by name and take 16-bit
// text; "95" loads RQMMON95 and works through the table its InitializeMonitorEx fills. Ports
// live in the registry store ("XN_REGISTRY"); the monitor's dialogs ask a person, or follow
// "XN_UI_SCRIPT". show-port reads a port's settings from the registry itself, without the
// monitor. Exit 0 only when every call into the monitor succeeded and every job reached its
// server or daemon. A job that did not is reported in one line with the reason: the text the
// monitor showed (its job status), or the failing call with its error text; when the monitor
// kept the job's spool file, the line names it and how to print it again. print, configure-port
// and delete-port take only a port the monitor lists. SIGINT or SIGTERM while a document is spooled cancels its job (the
// monitor removes its spool file) and ends the program with 128 and the signal's number.
#include "CodePage.h"
#include "Identity.h"
#include "LastError.h"
#include "Library.h"
#include "MessageBox.h"
#include "PortMonitor.h"
#include "Registry.h"
#include "SizedBuffer.h"
#include "Spooler.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

const char* const MONITOR_NAME = "Lumaset Vuzedi";
const char* const REGISTRY_ROOT = "System\\CurrentControlSet\\Control\\Print\\Monitors\\Lumaset Vuzedi";
const size_t CHUNK = 16384;

int usage()
{
    std::fprintf(stderr,
                 "usage: xnspool [--build nt|95] ports\n"
                 "       xnspool [--build nt|95] add-port\n"
                 "       xnspool [--build nt|95] configure-port NAME\n"
                 "       xnspool [--build nt|95] delete-port NAME\n"
                 "       xnspool [--build nt|95] print --port NAME [--printer P] [--user U]"
                 " [--document T] FILE...|-\n"
                 "       xnspool [--build nt|95] show-port NAME\n");
    return 2;
}

// The text of error; for a registry store that cannot be read, or that a change would make too
// large, the store and what is wrong follow, unless the text says so already.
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

// The start of the monitor's job status line that names the spool file it kept.
const char* const SPOOL_FILE_KEPT = "Spool file kept: ";

// A job status as one line, and the kept spool file its last line names.
void readStatus(const std::string& status, std::string& reason, std::string& keptFile)
{
    reason.clear();
    keptFile.clear();
    size_t at = 0;
    while (at <= status.size()) {
        size_t end = status.find('\n', at);
        if (end == std::string::npos)
            end = status.size();
        const std::string line = status.substr(at, end - at);
        if (line.rfind(SPOOL_FILE_KEPT, 0) == 0)
            keptFile = line.substr(std::strlen(SPOOL_FILE_KEPT));
        else if (!line.empty())
            reason += (reason.empty() ? "" : " ") + line;
        at = end + 1;
    }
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
        std::printf("%s\t%s\t%s\n", line.name.c_str(), line.monitor.c_str(),
                    line.description.c_str());
    if (!same) {
        std::fprintf(stderr, "xnspool: the port list changed while it was read\n");
        return 1;
    }
    return 0;
}

// The signal (SIGINT, SIGTERM) that asked the spooler to stop, 0 while none did. A second one
// ends the program at once.
volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int signal)
{
    if (stopSignal != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    stopSignal = signal;
}

// restart false lets a signal end a read of the input that waits for a producer.
void catchStopSignals(bool restart)
{
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = restart ? SA_RESTART : 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

const char* signalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

struct PrintRequest {
    std::string port, printer, user, document;
    std::vector<std::string> files;
};

// Sends one file through the port as one job; EndDocPort follows every StartDocPort. A job
// that did not reach its server or daemon is reported in one line, with the reason.
bool printFile(Monitor& monitor, HANDLE port, const PrintRequest& request,
               const std::string& file)
{
    std::FILE* in = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "xnspool: %s cannot be opened: %s\n", file.c_str(),
                     std::strerror(errno));
        return false;
    }
    const std::string document =
        !request.document.empty() ? request.document : file == "-" ? "Standard input" : file;
    char machine[256] = {};
    DWORD machineSize = sizeof machine;
    GetComputerNameA(machine, &machineSize);
    const DWORD job =
        SpoolerAddJob(request.printer.c_str(), request.user.c_str(), document.c_str(), machine);
    if (job == 0) {
        failed("adding the job");
        if (in != stdin)
            std::fclose(in);
        return false;
    }
    // The first call that failed, with its error's text, or the input's failure.
    std::string failedCall, callText, readFailure;
    auto fail = [&](const char* call) {
        if (!failedCall.empty())
            return;
        const DWORD error = GetLastError();
        failedCall = std::string(call) + " failed (error " + std::to_string(error) + ")";
        callText = errorText(error);
    };
    int interruption = 0;
    if (!monitor.startDocPort(port, request.printer, job, document)) {
        fail("StartDocPort");
    } else {
        std::vector<BYTE> chunk(CHUNK);
        size_t n = 0;
        bool writing = true;
        // A stop signal ends a read that waits for a producer, not only the next one.
        catchStopSignals(false);
        while (writing && !stopSignal && (n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
            for (size_t at = 0; writing && at < n;) {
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
        catchStopSignals(true);
        interruption = stopSignal;
        if (interruption) {
            // Ended as a spooler ends a job it aborts: cancelled, so the monitor removes its
            // spool file and sends none of it.
            SpoolerRemoveJob(job);
        } else if (writing && std::ferror(in)) {
            readFailure = file + " cannot be read: " + std::strerror(errno);
            // What the monitor spooled is not the whole document: the job is cancelled, so the
            // monitor sends nothing of it.
            SpoolerRemoveJob(job);
        }
        if (!monitor.endDocPort(port))
            fail("EndDocPort");
    }
    std::string status, keptFile;
    readStatus(SpoolerJobStatus(job), status, keptFile);
    const bool printed =
        !interruption && failedCall.empty() && readFailure.empty() && status.empty();
    if (interruption) {
        std::fprintf(stderr,
                     "xnspool: job %lu \"%s\" of printer %s was interrupted by %s and cancelled: "
                     "its spool file is removed, nothing was sent\n",
                     static_cast<unsigned long>(job), document.c_str(), request.printer.c_str(),
                     signalName(interruption));
    } else if (!printed) {
        // The monitor's text says most; the failing call and its error say the rest.
        std::string why = readFailure;
        if (why.empty() && !failedCall.empty())
            why = failedCall + ": " + (status.empty() ? callText : status);
        else if (why.empty())
            why = status;
        std::string line = "job " + std::to_string(job) + " \"" + document + "\" of printer " +
                           request.printer + " was not printed: " + why;
        if (!keptFile.empty())
            line += std::string(why.back() == '.' ? "" : ".") + " Its spool file " + keptFile +
                    " is kept: print it again with \"xnspool print --port " + request.port + " " +
                    keptFile + "\", then delete it";
        std::fprintf(stderr, "xnspool: %s\n", line.c_str());
    }
    // This spooler keeps no queue once it ends: the job leaves its table either way.
    SpoolerRemoveJob(job);
    if (in != stdin)
        std::fclose(in);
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
    std::string known;
    for (const PortLine& line : ports)
        known += (known.empty() ? "" : ", ") + line.name;
    std::fprintf(stderr, "xnspool: there is no port %s; %s\n", name.c_str(),
                 known.empty() ? "the monitor has no port yet (xnspool add-port adds one)"
                               : ("the ports are: " + known).c_str());
    return false;
}

int print(Monitor& monitor, PrintRequest request)
{
    catchStopSignals(true);
    if (request.printer.empty())
        request.printer = request.port;
    if (request.user.empty()) {
        char user[256] = {};
        DWORD size = sizeof user;
        if (GetUserNameA(user, &size))
            request.user = user;
    }
    if (!portListed(monitor, request.port))
        return 1;
    HANDLE port = nullptr;
    if (!monitor.openPort(request.port, &port)) {
        failed("OpenPort");
        return 1;
    }
    // Each job's one line says what its monitor's unseen boxes said.
    UiReportUnseenBoxes(false);
    bool ok = true;
    size_t done = 0;
    for (; done < request.files.size() && !stopSignal; ++done)
        ok = printFile(monitor, port, request, request.files[done]) && ok;
    UiReportUnseenBoxes(true);
    if (!monitor.closePort(port))
        ok = failed("ClosePort");
    if (stopSignal) {
        if (done < request.files.size())
            std::fprintf(stderr, "xnspool: stopped by %s: %zu file(s) not printed, from %s on\n",
                         signalName(stopSignal), request.files.size() - done,
                         request.files[done].c_str());
        return 128 + stopSignal;
    }
    return ok ? 0 : 1;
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
    if (command != "print")
        return usage();
    PrintRequest request;
    size_t i = 1;
    for (; i + 1 < args.size() && args[i].rfind("--", 0) == 0; i += 2) {
        const std::string& option = args[i];
        std::string* field = option == "--port"       ? &request.port
                             : option == "--printer"  ? &request.printer
                             : option == "--user"     ? &request.user
                             : option == "--document" ? &request.document
                                                      : nullptr;
        if (!field)
            return usage();
        *field = args[i + 1];
    }
    request.files.assign(args.begin() + static_cast<long>(i), args.end());
    if (request.port.empty() || request.files.empty())
        return usage();
    return print(monitor, request);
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
            std::fprintf(stderr, "xnspool: there is no port %s\n", name.c_str());
        else
            std::fprintf(stderr, "xnspool: the port %s cannot be read (error %ld): %s\n",
                         name.c_str(), static_cast<long>(rc),
                         errorText(static_cast<DWORD>(rc)).c_str());
        return 1;
    }
    for (const char* value : {"Host", "Port", "Printer", "Server", "Device"}) {
        char text[512] = {};
        DWORD size = sizeof text - 1, type = 0;
        if (RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ)
            std::printf("%s=%s\n", value, text);
    }
    RegCloseKey(key);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string build = "nt";
    if (args.size() >= 2 && args[0] == "--build") {
        build = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || (build != "nt" && build != "95"))
        return usage();
    if (args.size() == 2 && args[0] == "show-port")
        return showPort(args[1]);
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
