// xnbench: the client and the server simulator under a real server's load, each figure next to
// its baseline measured in the same run, the ratio last:
//
//   - the library reading a job list (XnPrinter::queryJobsAndDocuments) against a bare client
//     that receives the same reply from the same simulator, with the library's peak memory;
//     next to each the floor the list's classes set: the same receive followed by nothing but
//     allocating and writing the objects the list holds, and those objects' bytes;
//   - xnls -P p1 against the same bare receive of its reply;
//   - the simulator answering the job query and xnls against a plain loopback copy of the
//     reply's bytes;
//   - xnpr of a large file against sending the same file with xnpr's own request to the same
//     simulator by the kernel (sendfile, in the client library's 50,000-byte blocks or in one
//     call, the better of the two; a recording simulator must show the same request and the
//     same length of file from both, or xnbench fails), with the peak memory of xnpr and of
//     the simulator;
//   - xnpr -P p1 - reading the same bytes from standard input against xnpr of the file, with
//     standard input redirected from the file and fed through a pipe (beside the pipe's own
//     time, drained by dd);
//   - the job list program (lujobs, offscreen, its script closing it once "frame ... shown")
//     against the library's query with the job list's own request (its attributes, its
//     printer filter, flattened; the simulator's record of both requests must show them the
//     same, or xnbench fails), time from the program's start and from its first query's
//     start (its stand-by window shown), and peak memory above what the program takes to start
//     (the same program on an empty printer) against the query's; beside them, for this
//     release only, the old baseline of the library's full query of every attribute and
//     document;
//   - the Java finder (OCommObject.findObjects of the printer's jobs, timed inside a JVM)
//     against the library's paged job query with the finder's own request (checked the same
//     way), best call against best call and first against first;
//   - printing a large file through a port of the port monitor (xnspool print --port) to the
//     simulator, against the floor of spooling first: the file copied by the kernel into the
//     spool folder, then sent by the kernel (sendfile, in 50,000-byte blocks or in one call,
//     the better of the two) to the same simulator with the road's own request, the copy
//     removed (a recording simulator must show the same request and the same length of file
//     from both, or xnbench fails); beside it the same floor with the copy made through
//     memory in the 64 KiB pieces xnspool hands to WritePort, and for this release only the
//     old floor of a copy in 1 MiB blocks sent to a thread of xnbench. The road and its floors
//     alternate, 2 rounds + 1 times, and these rows compare medians;
//   - the same port road to LPRng's lpd (started in a mount namespace of its own; needs root),
//     against copying the file into the spool folder and sending the copy with LPRng's lpr to
//     the same daemon.
//
//   - xnpr of 4,000 documents that a server of xnbench's own asks for by other spellings of
//     their paths (DIR/./NAME), per document, against the same with 1,000: the check that every
//     document was asked for costs the same per document at both counts;
//   - a print through one port of a registry store of 30,000 ports against reading that store
//     once (xnspool show-port), each beyond the same with a store of one port: processor time,
//     and peak memory against the store's size;
//   - the simulator's own cost per job while it holds each count of --held jobs (one document
//     each) against the same while it holds the smallest count, the same number of operations
//     at every count (serverCosts): printing one job, removing jobs, cleaning p2 and moving
//     jobs before p1's first, each per job or move.
//
//   xnbench [--jobs N[,N...]] [--held N,N[,N...]] [--file-mib N] [--stdin-mib N] [--rounds N]
//           [--programs DIR]
//
// --programs names the folder of the programs and libraries measured (another build's bin,
// say); the library query and the simulator always come from this build, except in the rows
// of the simulator's own cost, which measure the simulator of that folder. An empty list of
// --jobs or --held leaves those rows out.
//
// Defaults: --jobs 10000,100000 --held 2000,100000 --file-mib 1024 --stdin-mib 64 --rounds 3.
// Every figure is the best of the rounds, but for the port road to the simulator. Exits
// non-zero when a transfer fails or a count does not match; it asserts nothing about time.
// --help prints the usage on standard output; a wrong argument prints it on standard error and
// exits with 2.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AttributeString.h"
#include "FilterValue.h"
#include "Identity.h"
#include "LpdTestPeer.h"
#include "LprngDaemon.h"
#include "ProcessStart.h"
#include "ProgramOutput.h"
#include "SimpleStorage.h"
#include "Str.h"
#include "XnDocument.h"
#include "XnJob.h"
#include "XnObject.h"
#include "XnPrinter.h"

namespace
{

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

std::string self;
// The programs measured: this build's, or those of --programs.
std::string programs = XN_BINARY_DIR;

long statusKiB(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    }
    return -1;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeFile(const std::string& path, long long size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + 7);
    for (long long left = size; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<long long>(left, block.size()));
        if (std::fwrite(block.data(), 1, n, f) != n) {
            std::fclose(f);
            return false;
        }
        left -= static_cast<long long>(n);
    }
    return std::fclose(f) == 0;
}

// The simulator's objects: its bundled set plus `jobs` jobs of one document each, the last
// `onP2` of them on p2 and the others on p1.
bool writeObjects(const std::string& path, int jobs, int onP2 = 0)
{
    std::ifstream bundled(XN_SOURCE_DIR "/standins/server/data/objects.txt");
    std::ofstream out(path);
    std::string line;
    // Only the server and the printers: the bundled jobs would make the count differ.
    bool keep = true;
    while (std::getline(bundled, line)) {
        if (line.rfind("object ", 0) == 0)
            keep = line.find("id-oc-job") == std::string::npos;
        if (keep)
            out << line << '\n';
    }
    for (int i = 1; i <= jobs; ++i) {
        const char* printer = i > jobs - onP2 ? "p2" : "p1";
        out << "object id-oc-job " << i << " " << printer << "\n"
            << "    1.0.10175.1.3.1.0 = " << i << "\n"
            << "    1.0.10175.1.3.1.1 = \"report " << i << " of the quarter\"\n"
            << "    1.0.10175.1.3.1.2 = user" << i % 97 << "@ws" << i % 13 << "\n"
            << "    1.0.10175.1.3.1.43 = " << printer << "\n"
            << "    1.0.10175.1.3.1.200 = pending\n"
            << "    1.0.10175.1.3.1.31 = " << 10 + i % 90 << "\n"
            << "    document 1\n"
            << "        1.0.10175.1.3.15.0 = 1\n"
            << "        1.0.10175.1.3.1.107 = " << 1 + i % 40 << "\n";
    }
    return static_cast<bool>(out.flush());
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Simulator {
    pid_t pid = -1;
    int port = -1;

    // records, when given, is the folder the simulator writes what it received to; program
    // the simulator run (this build's unless named).
    bool start(const std::string& objects, const std::string& records = "",
               const std::string& program = XN_BINARY_DIR "/xnsim")
    {
        int out[2];
        if (pipe(out) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            if (records.empty())
                execl(program.c_str(), "xnsim", "--port", "0", "--objects", objects.c_str(),
                      static_cast<char*>(nullptr));
            else
                execl(program.c_str(), "xnsim", "--port", "0", "--objects", objects.c_str(),
                      "--records", records.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        if (line.rfind("listening ", 0) != 0)
            return false;
        port = std::atoi(line.c_str() + 10);
        return true;
    }

    long peakKiB() const { return statusKiB(pid, "VmHWM:"); }

    // The processor time the simulator took so far, all its threads, in whole clock ticks.
    double cpuSeconds() const
    {
        const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t name = stat.rfind(')');
        std::istringstream fields(name == std::string::npos ? "" : stat.substr(name + 2));
        std::string field;
        // After the name: state, then 10 fields before user and system time.
        for (int i = 0; i < 11 && fields >> field;)
            ++i;
        double user = -1, system = -1;
        fields >> user >> system;
        return user < 0 || system < 0 ? -1 : (user + system) / sysconf(_SC_CLK_TCK);
    }

    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

int connectTo(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// A bare client: sends one request text with the request frames and receives the server's
// messages until the end message, acknowledging each, keeping only the output bytes' count and
// the number of job name lines in them. False when the exchange breaks.
struct BareReply {
    long long bytes = 0;
    long long jobs = 0;
};

bool sendRequest(int fd, const std::string& request)
{
    const char zero = 0;
    char ack = 1;
    std::string text = request;
    text.push_back('\0');
    char header[10] = {0x02};
    const uint32_t length = htonl(static_cast<uint32_t>(text.size()));
    std::memcpy(header + 1, &length, 4);
    std::memcpy(header + 5, " cfa\n", 5);
    return writeAll(fd, "\x02\x0a", 2) && readAll(fd, &ack, 1) && ack == 0 &&
           writeAll(fd, header, 10) && readAll(fd, &ack, 1) && ack == 0 &&
           writeAll(fd, text.data(), text.size()) && readAll(fd, &ack, 1) && ack == 0 &&
           writeAll(fd, &zero, 1);
}

// A file the server may ask for: `size` bytes of the open file, sent by the kernel (sendfile)
// `piece` bytes a call.
struct Upload {
    int file = -1;
    long long size = 0;
    long long piece = 0;
};

// Answers the server's request for a file (its type already read) with upload, under the name
// the server asked for.
bool uploadFile(int fd, const Upload& upload)
{
    const char zero = 0;
    char ack = 1;
    char head[5];
    uint32_t nameLength;
    if (upload.file < 0 || upload.piece <= 0 || !readAll(fd, head, 5))
        return false;
    std::memcpy(&nameLength, head, 4);
    // The name and its line feed.
    std::string name(ntohl(nameLength) + 1, '\0');
    if (!readAll(fd, name.data(), name.size()) || !writeAll(fd, &zero, 1))
        return false;
    name.pop_back();
    char header[5] = {0x03};
    const uint32_t length = htonl(static_cast<uint32_t>(upload.size));
    std::memcpy(header + 1, &length, 4);
    const std::string line = std::string(header, 5) + " " + name + "\n";
    if (!writeAll(fd, line.data(), line.size()) || !readAll(fd, &ack, 1) || ack != 0)
        return false;
    for (off_t offset = 0; offset < upload.size;) {
        const long long piece = std::min<long long>(upload.piece, upload.size - offset);
        if (::sendfile(fd, upload.file, &offset, static_cast<size_t>(piece)) <= 0)
            return false;
    }
    return upload.size == 0 || (readAll(fd, &ack, 1) && ack == 0);
}

// upload, when given, answers the server's request for a file (uploadFile).
bool receiveReply(int fd, BareReply& reply, const Upload& upload = {})
{
    const char zero = 0;
    bool ok = true;
    std::vector<char> buffer(1 << 18);
    // The line being read, to find name lines across pieces.
    std::string line;
    while (ok) {
        char message[10];
        if (!readAll(fd, message, 4)) {
            ok = false;
            break;
        }
        uint32_t type;
        std::memcpy(&type, message, 4);
        type = ntohl(type);
        if (type == 0) {
            ok = writeAll(fd, &zero, 1);
            break;
        }
        // A file asked for by a name searched along a path, or by a name used as it stands.
        if (type == 3 || type == 4) {
            ok = uploadFile(fd, upload);
            continue;
        }
        if (type != 1 && type != 2) {
            ok = false;
            break;
        }
        uint32_t size;
        ok = readAll(fd, message + 4, 6) && writeAll(fd, &zero, 1);
        std::memcpy(&size, message + 4, 4);
        size = ntohl(size);
        for (uint32_t left = size; ok && left > 0;) {
            const ssize_t n = ::recv(fd, buffer.data(), std::min<size_t>(left, buffer.size()), 0);
            if (n <= 0) {
                ok = false;
                break;
            }
            left -= static_cast<uint32_t>(n);
            if (type == 1) {
                reply.bytes += n;
                // A job's name line is "p1:" and its number (a document's has a "." too).
                for (ssize_t i = 0; i < n; ++i) {
                    if (buffer[i] != '\n') {
                        if (line.size() < 3 || buffer[i] == '.')
                            line.push_back(buffer[i]);
                        continue;
                    }
                    if (line.rfind("p1:", 0) == 0 && line.find('.') == std::string::npos)
                        ++reply.jobs;
                    line.clear();
                }
            }
        }
        if (ok && size > 0)
            ok = writeAll(fd, &zero, 1);
        if (type == 2)
            ok = false;
    }
    return ok;
}

bool bareRequest(int port, const std::string& request, BareReply& reply)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return false;
    const bool ok = sendRequest(fd, request) && receiveReply(fd, reply);
    close(fd);
    return ok;
}

// Sends `size` bytes from a file (or generated bytes when path is empty) over a loopback
// connection in blocks of `block` bytes to a thread that reads and drops them.
double plainCopy(const std::string& path, long long size, size_t block)
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    long long received = 0;
    std::thread sink([&] {
        int peer = accept(listener, nullptr, nullptr);
        std::vector<char> buffer(1 << 18);
        ssize_t n;
        while ((n = recv(peer, buffer.data(), buffer.size(), 0)) > 0)
            received += n;
        close(peer);
    });
    std::vector<char> data(block, 'x');
    const auto start = Clock::now();
    const int client = connectTo(ntohs(address.sin_port));
    const int file = path.empty() ? -1 : open(path.c_str(), O_RDONLY);
    for (long long left = size; left > 0;) {
        const size_t want = static_cast<size_t>(std::min<long long>(left, block));
        const ssize_t n = file >= 0 ? read(file, data.data(), want) : static_cast<ssize_t>(want);
        if (n <= 0 || !writeAll(client, data.data(), static_cast<size_t>(n)))
            break;
        left -= n;
    }
    if (file >= 0)
        close(file);
    shutdown(client, SHUT_WR);
    sink.join();
    const double elapsed = seconds(start);
    close(client);
    close(listener);
    return received == size ? elapsed : -1;
}

// The best plain copy over several block sizes: which one wins depends on the machine.
double bestPlainCopy(const std::string& path, long long size, int rounds, size_t* bestBlock)
{
    double best = 1e30;
    for (size_t block : {16u << 10, 32u << 10, 48u << 10, 64u << 10, 128u << 10, 256u << 10}) {
        for (int round = 0; round < rounds; ++round) {
            const double t = plainCopy(path, size, block);
            if (t < 0)
                return -1;
            if (t < best) {
                best = t;
                if (bestBlock)
                    *bestBlock = block;
            }
        }
    }
    return best;
}

struct Run {
    double seconds = -1;
    long peakKiB = -1;
    double cpuSeconds = -1; // user and system
    int status = -1;
    long long outBytes = 0;
    std::string text; // the start of standard output
};

// Copies a file into a pipe in large steps and closes the pipe: a producer that keeps ahead
// of any reader (the bytes come from the page cache), so that what is timed is the reader's.
void feedPipe(int fd, const std::string* path)
{
    const int file = open(path->c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(1 << 20);
    ssize_t got;
    while (file >= 0 && (got = read(file, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at < got;) {
            const ssize_t n = write(fd, buffer.data() + at, static_cast<size_t>(got - at));
            if (n <= 0) {
                got = -1;
                break;
            }
            at += n;
        }
        if (got < 0)
            break;
    }
    if (file >= 0)
        close(file);
    close(fd);
}

// Runs a program with its environment pointing at the simulator, standard output counted, and
// standard input from a file (or /dev/null), or through a pipe that a thread of ours fills
// from the file `piped`.
using Environment = std::vector<std::pair<std::string, std::string>>;

Run runProgram(const std::vector<std::string>& args, int port, const std::string& input,
               const std::string* piped = nullptr, const Environment& environment = {})
{
    Run run;
    int out[2], in[2] = {-1, -1};
    if (pipe(out) != 0 || (piped && pipe(in) != 0))
        return run;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = piped ? in[0] : open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        dup2(fd, 0);
        if (piped)
            close(in[1]);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        setenv("XNHOST", "127.0.0.1", 1);
        setenv("XN_SOCKET", std::to_string(port).c_str(), 1);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::thread feeder;
    if (piped) {
        close(in[0]);
        feeder = std::thread(feedPipe, in[1], piped);
    }
    std::vector<char> buffer(1 << 16);
    ssize_t n;
    long long bytes = 0;
    while ((n = read(out[0], buffer.data(), buffer.size())) > 0) {
        bytes += n;
        if (run.text.size() < 4096)
            run.text.append(buffer.data(), static_cast<size_t>(n));
    }
    close(out[0]);
    if (feeder.joinable())
        feeder.join();
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = seconds(start);
    run.peakKiB = usage.ru_maxrss;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    run.outBytes = bytes;
    return run;
}

// What a job list holds: its documents, and the attributes and values of jobs and documents.
struct Held {
    long long documents = 0;
    long long attributes = 0;
    long long values = 0;

    void add(const XnObject& object)
    {
        for (int i = 1; i <= object.getNumAttributes(); ++i) {
            AttributeString attribute;
            object.getNthAttribute(i, attribute);
            ++attributes;
            values += attribute.getNumValues();
        }
    }
};

// The library's job query in a process of its own, so that its peak memory is its own:
// prints seconds, jobs, the peak growth in KiB, and the documents, attributes and values held.
// The time is the query's, from the request to the list of jobs; freeing the jobs afterwards
// is the caller's and is not counted. The full query asks for every attribute and document;
// the job list's asks what lujobs asks (CLujobsDoc::QueryJobs, showing every user's jobs):
// its six attributes, for the printer's jobs, each document a job of its own.
int childQuery(int port, bool jobListRequest)
{
    Held held;
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), port);
    const long before = statusKiB(getpid(), "VmRSS:");
    double elapsed = 0;
    long long jobs = 0;
    {
        XnPrinter printer;
        printer.setObjectName(Str("p1"));
        SimpleStorage<XnJob*> list(10, 10);
        Str message;
        if (jobListRequest) {
            printer.createAttribute(Str("1.3.57.0.4.3.3.999.7 = 1.0.10175.1.3.1.1 "
                                        "1.0.10175.1.3.1.0 1.0.10175.1.3.1.204 "
                                        "1.0.10175.1.3.1.107 1.0.10175.1.3.1.2 "
                                        "1.0.10175.1.3.1.212"));
            AttributeString filter;
            filter.setName(Str("1.3.57.0.4.3.3.999.5"));
            filter.push(Str("(1.0.10175.1.3.1.43==") + FilterValue::of(Str("p1")) + Str(")"));
            printer.setUniqueAttribute(filter);
        }
        const auto start = Clock::now();
        const int rc = jobListRequest ? printer.queryJobs(list, message)
                                      : printer.queryJobsAndDocuments(list, message);
        elapsed = seconds(start);
        if (rc != 0) {
            std::fprintf(stderr, "job query failed: %d %s\n", rc, message.ptr());
            return 1;
        }
        jobs = list.getNumElems();
        for (int i = 1; i <= list.getNumElems(); ++i) {
            XnJob* job = nullptr;
            list.getNthElem(i, job);
            held.add(*job);
            for (int d = 1; d <= job->getNumDocuments(); ++d) {
                XnDocument document;
                job->getNthDocument(d, document);
                held.add(document);
                ++held.documents;
            }
            delete job;
        }
    }
    std::printf("%f %lld %ld %lld %lld %lld\n", elapsed, jobs,
                statusKiB(getpid(), "VmHWM:") - before, held.documents, held.attributes,
                held.values);
    return 0;
}

// The library's paged job query with the Java finder's own request (FindBench: the job class's
// server and name attributes, then its eight, no filter, pages of the finder's size), `calls`
// times in a process of its own: prints the seconds of the first and the best call and the
// jobs and documents read.
int childFindQuery(int port, int calls)
{
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), port);
    double first = -1, best = 1e30;
    long long jobs = 0, documents = 0;
    for (int call = 0; call < calls; ++call) {
        XnPrinter printer;
        printer.setObjectName(Str("p1"));
        printer.createAttribute(Str("1.3.57.0.4.3.3.999.7 = 1.0.10175.1.3.1.0 1.0.10175.1.3.1.1 "
                                    "1.0.10175.1.3.1.0 1.0.10175.1.3.1.1 1.0.10175.1.3.1.2 "
                                    "1.0.10175.1.3.1.43 1.0.10175.1.3.1.200 1.0.10175.1.3.1.31 "
                                    "1.0.10175.1.3.15.0 1.0.10175.1.3.1.107"));
        SimpleStorage<XnJob*> list(10, 10);
        int total = 0, pageSize = 100;
        void* context = nullptr;
        Str message;
        jobs = documents = 0;
        const auto start = Clock::now();
        // Each call after the first reads the next page; a page's jobs are the caller's to free.
        for (int page = 1; page == 1 || context; page = 2) {
            if (const int rc =
                    printer.queryJobsAndDocuments(list, page, total, pageSize, context, message)) {
                std::fprintf(stderr, "paged job query failed: %d %s\n", rc, message.ptr());
                return 1;
            }
            jobs += list.getNumElems();
            for (int i = 1; i <= list.getNumElems(); ++i) {
                XnJob* job = nullptr;
                list.getNthElem(i, job);
                documents += job->getNumDocuments();
                delete job;
            }
            list.clean();
        }
        const double elapsed = seconds(start);
        if (first < 0)
            first = elapsed;
        best = std::min(best, elapsed);
    }
    std::printf("%f %f %lld %lld\n", first, best, jobs, documents);
    return 0;
}

// The floor under the library's job list: the objects it must hold, at the sizes their
// classes have, allocated and written, in a process of its own as the query is; prints seconds.
int childFloor(long long jobs, long long documents, long long attributes, long long values)
{
    std::vector<void*> blocks;
    const auto start = Clock::now();
    auto hold = [&](std::size_t size, long long count) {
        for (long long i = 0; i < count; ++i) {
            void* block = std::malloc(size);
            if (!block)
                return false;
            std::memset(block, 0xff, size);
            blocks.push_back(block);
        }
        return true;
    };
    // Each object's attribute array, each attribute's value array and the job's document
    // array hold 10 pointers from their first element on.
    const std::size_t array = 10 * sizeof(void*);
    const bool ok = hold(sizeof(XnJob), jobs) && hold(array, jobs * 2) &&
                    hold(sizeof(XnDocument), documents) && hold(array, documents) &&
                    hold(sizeof(AttributeString), attributes) && hold(array, attributes) &&
                    hold(sizeof(Str), values);
    const double elapsed = seconds(start);
    for (void* block : blocks)
        std::free(block);
    if (!ok)
        return 1;
    std::printf("%f\n", elapsed);
    return 0;
}

struct QueryRun {
    double seconds = -1;
    long long jobs = 0;
    long growthKiB = 0;
    Held held;
};

// Runs the program itself in one of its child modes; the child's output, empty when it failed.
std::string runChild(const std::vector<std::string>& args)
{
    int out[2];
    if (pipe(out) != 0)
        return "";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv{const_cast<char*>("xnbench")};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(self.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "";
}

QueryRun libraryQuery(int port, bool jobListRequest = false)
{
    QueryRun q;
    const std::string text =
        runChild({jobListRequest ? "--child-list-query" : "--child-query", std::to_string(port)});
    std::sscanf(text.c_str(), "%lf %lld %ld %lld %lld %lld", &q.seconds, &q.jobs, &q.growthKiB,
                &q.held.documents, &q.held.attributes, &q.held.values);
    return q;
}

// A finder's calls in one process: seconds of its first and best call (negative when it
// failed), and the jobs the last call found.
struct FindCalls {
    double first = -1, best = -1;
    long long found = 0;
};

// The library's paged query with the Java finder's request (childFindQuery).
FindCalls libraryFindQuery(int port, int calls)
{
    FindCalls q;
    const std::string text =
        runChild({"--child-find-query", std::to_string(port), std::to_string(calls)});
    std::sscanf(text.c_str(), "%lf %lf %lld", &q.first, &q.best, &q.found);
    return q;
}

double floorTime(long long jobs, const Held& held)
{
    double t = -1;
    const std::string text =
        runChild({"--child-floor", std::to_string(jobs), std::to_string(held.documents),
                  std::to_string(held.attributes), std::to_string(held.values)});
    std::sscanf(text.c_str(), "%lf", &t);
    return t;
}

bool writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

std::string mebibytes(long kib)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", kib / 1024.0);
    return text;
}

// The job list program's surroundings: an install folder whose "Vuzedi.ini" shows every
// user's jobs, and a script that closes the main window once it is shown.
struct JobListSetup {
    std::string registry, script, log;

    bool write(const std::string& directory)
    {
        const std::string install = directory + "/install";
        registry = directory + "/registry-lujobs";
        script = directory + "/lujobs-script";
        log = directory + "/lujobs.log";
        std::system(("mkdir -p '" + install + "/" + WindowsUser() + "'").c_str());
        return writeText(install + "/" + WindowsUser() + "/Vuzedi.ini",
                         "[LUM Queue]\nShowAllUsersJobs=1\n[Submission Window]\nSuppress=1\n") &&
               writeText(registry,
                         "[HKEY_LOCAL_MACHINE\\Software\\Norvel\\Lumaset Vuzedi\\Configuration]\n"
                         "\"InstallPath\"=\"" +
                             install + "\"\n") &&
               writeText(script, "frame 128: click 57665\nmsgbox *: answer 1\n");
    }

    static std::string WindowsUser()
    {
        char buffer[512] = "";
        DWORD size = sizeof buffer;
        return GetUserNameA(buffer, &size) ? buffer : "DEFAULT";
    }

    // The program on a printer until its script closed it, its time that until its window
    // was shown (watched for in its log); false unless the window was shown. fromQuery: the
    // time from its first query's start (its stand-by window shown, the query's next step)
    // to the window shown.
    bool run(int port, const std::string& printer, Run& out, double& fromQuery) const
    {
        static const std::string queryMark = "dialog 20006 shown", shownMark = "frame 128 shown";
        std::remove(log.c_str());
        std::atomic<bool> ended{false};
        double queried = -1, shown = -1;
        const auto start = Clock::now();
        std::thread watch([&] {
            for (std::string text; !ended; text = readText(log)) {
                if (queried < 0 && text.find(queryMark) != std::string::npos)
                    queried = seconds(start);
                if (text.find(shownMark) != std::string::npos) {
                    shown = seconds(start);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        out = runProgram({programs + "/lujobs", "127.0.0.1", std::to_string(port), printer}, port,
                         "", nullptr,
                         {{"QT_QPA_PLATFORM", "offscreen"},
                          {"XN_REGISTRY", registry},
                          {"XN_UI_SCRIPT", script},
                          {"XN_UI_LOG", log}});
        ended = true;
        watch.join();
        // Both seen only once the program had ended: no time between them can be told.
        const std::string text = readText(log);
        if (shown < 0 && text.find(shownMark) != std::string::npos)
            shown = out.seconds;
        if (queried < 0 && text.find(queryMark) != std::string::npos)
            queried = shown;
        out.seconds = shown;
        fromQuery = shown - queried;
        if (queried < 0 && shown >= 0)
            std::fprintf(stderr, "xnbench: lujobs logged no \"%s\"\n", queryMark.c_str());
        return out.status == 0 && shown >= 0 && queried >= 0;
    }
};

// The Java finder in a JVM of its own.
FindCalls javaFind(int port, int rounds)
{
    FindCalls f;
    const Run run = runProgram(
        {XN_JAVA_EXECUTABLE, "-Djava.library.path=" + programs, "-cp",
         std::string(XN_BINARY_DIR "/xnjavaclient.jar:") + XN_BINARY_DIR "/xnbenchfind.jar",
         "FindBench", "127.0.0.1", std::to_string(port), "p1", std::to_string(rounds)},
        port, "", nullptr,
#ifdef XN_SANITIZED
        // A library built with the sanitizers in a JVM that is not: their runtimes go first,
        // and the JVM keeps its own signals and memory.
        {{"LD_PRELOAD", XN_SANITIZER_RUNTIMES},
         {"ASAN_OPTIONS", "detect_leaks=0:handle_segv=0:allow_user_segv_handler=1"}}
#else
        {}
#endif
    );
    if (run.status == 0)
        std::sscanf(run.text.c_str(), "first %lf best %lf objects %lld", &f.first, &f.best,
                    &f.found);
    return f;
}

void row(const char* work, const std::string& figure, const std::string& baseline, double ratio)
{
    std::printf("%-44s %-34s %-34s %8.2fx\n", work, figure.c_str(), baseline.c_str(), ratio);
}

std::string secs(double s)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

bool failed(const char* what)
{
    std::fprintf(stderr, "xnbench: %s failed\n", what);
    return false;
}

// One round of a finder (the Java finder, or the library's query with its request): its calls
// kept beside those of the rounds before, the best first and best call; false when it failed.
bool findRound(const std::function<FindCalls(int port, int calls)>& finder, int port,
               FindCalls& kept, const char* what)
{
    const FindCalls now = finder(port, 3);
    if (now.first < 0)
        return failed(what);
    kept.first = kept.first < 0 ? now.first : std::min(kept.first, now.first);
    kept.best = kept.best < 0 ? now.best : std::min(kept.best, now.best);
    kept.found = now.found;
    return true;
}

// What a simulator recording into `records` received, in order: each request's text (without
// its terminating NUL) and the length of the file uploaded for it (-1 for none).
struct Received {
    std::string request;
    long long uploaded = -1;
};

std::vector<Received> received(const std::string& records)
{
    std::vector<Received> all;
    std::istringstream log(readText(records + "/log"));
    for (std::string line; std::getline(log, line);) {
        const std::size_t file = line.find(" file="), length = line.find(" length=");
        if (line.rfind("request ", 0) == 0 && file != std::string::npos) {
            all.push_back({readText(records + "/" + line.substr(file + 6))});
            if (!all.back().request.empty() && all.back().request.back() == '\0')
                all.back().request.pop_back();
        } else if (line.rfind("upload ", 0) == 0 && length != std::string::npos && !all.empty()) {
            all.back().uploaded = std::atoll(line.c_str() + length + 8);
        }
    }
    return all;
}

// A simulator that records what it receives into the folder `records`, emptied first.
bool startRecording(Simulator& simulator, const std::string& objects, const std::string& records)
{
    std::filesystem::remove_all(records);
    std::filesystem::create_directories(records);
    return simulator.start(objects, records) || failed("starting the recording simulator");
}

// Whether two ways of asking for a printer's jobs send the same request: each runs once (true
// when it found the one job there), one after the other, against a simulator that records the
// requests it receives; the second's request must be among the first's. `mend` says what to do
// when they differ.
bool sameRequest(const std::string& directory, const std::function<bool(int port)>& first,
                 const std::function<bool(int port)>& second, const char* what, const char* mend)
{
    const std::string objects = directory + "/objects-request.txt";
    const std::string records = directory + "/records";
    if (!writeObjects(objects, 1))
        return failed("writing the simulator's objects");
    Simulator simulator;
    if (!startRecording(simulator, objects, records))
        return false;
    const bool ran = first(simulator.port) && second(simulator.port);
    simulator.stop();
    if (!ran)
        return failed(what);
    // The requests in the order they came: the second's last.
    std::vector<std::string> requests;
    for (const Received& one : received(records))
        requests.push_back(one.request);
    if (requests.size() < 2 ||
        std::find(requests.begin(), requests.end() - 1, requests.back()) == requests.end() - 1) {
        std::fprintf(stderr, "xnbench: %s\n", mend);
        return false;
    }
    return true;
}

bool jobListRows(int jobs, int rounds, const std::string& directory)
{
    const std::string objects = directory + "/objects-" + std::to_string(jobs) + ".txt";
    if (!writeObjects(objects, jobs))
        return failed("writing the objects");
    Simulator simulator;
    if (!simulator.start(objects))
        return failed("starting the simulator");
    const std::string query = "zC\x0c\nzpp1";
    const std::string list = "zC\x07\nzPp1\n";
    double bareQuery = 1e30, bareList = 1e30, library = 1e30, xnls = 1e30, objectsAlone = 1e30;
    long growth = 0;
    Held held;
    BareReply queryReply, listReply;
    long long libraryJobs = 0, xnlsBytes = 0;
    // The job list program on the printer and on an empty one (what it takes to start), and
    // the Java finder's first and best call.
    JobListSetup lujobs;
    double listShown = 1e30, listStart = 1e30, listFromQuery = 1e30;
    FindCalls java;
    // The library's query with the job list's own request.
    double listQuery = 1e30;
    long listQueryGrowth = 0;
    long long listQueryJobs = 0;
    long listPeak = 0, startPeak = 0;
    // The library's paged query with the finder's own request, its first and best call.
    FindCalls own;
    const auto lujobsRan = [&](int port) {
        Run run;
        double fromQuery = -1;
        return lujobs.run(port, "p1", run, fromQuery);
    };
    const auto listQueried = [](int port) { return libraryQuery(port, true).jobs == 1; };
    const auto javaFound = [](int port) { return javaFind(port, 1).found == 1; };
    const auto libraryFound = [](int port) { return libraryFindQuery(port, 1).found == 1; };
    bool ok = lujobs.write(directory) &&
              sameRequest(directory, lujobsRan, listQueried, "the job list's request",
                          "lujobs no longer sends the job list's request that childQuery makes: "
                          "make them the same again") &&
              sameRequest(directory, javaFound, libraryFound, "the Java finder's request",
                          "the Java finder no longer sends the request that childFindQuery "
                          "makes: make them the same again");
    for (int round = 0; round < rounds && ok; ++round) {
        BareReply a, b;
        auto start = Clock::now();
        ok = bareRequest(simulator.port, query, a);
        bareQuery = std::min(bareQuery, seconds(start));
        start = Clock::now();
        ok = ok && bareRequest(simulator.port, list, b);
        bareList = std::min(bareList, seconds(start));
        queryReply = a;
        listReply = b;
        const QueryRun q = libraryQuery(simulator.port);
        ok = ok && q.seconds >= 0;
        library = std::min(library, q.seconds);
        growth = std::max(growth, q.growthKiB);
        libraryJobs = q.jobs;
        held = q.held;
        // Right after the query, so that both meet the machine in the same state.
        const double alone = ok ? floorTime(q.jobs, q.held) : -1;
        ok = ok && alone >= 0;
        objectsAlone = std::min(objectsAlone, alone);
        const QueryRun l = ok ? libraryQuery(simulator.port, true) : QueryRun();
        ok = ok && (l.seconds >= 0 || failed("the job list's query"));
        listQuery = std::min(listQuery, l.seconds);
        listQueryGrowth = std::max(listQueryGrowth, l.growthKiB);
        listQueryJobs = l.jobs;
        const Run ls = runProgram({programs + "/xnls", "-P", "p1"}, simulator.port, "");
        ok = ok && ls.status == 0;
        xnls = std::min(xnls, ls.seconds);
        xnlsBytes = ls.outBytes;
        Run shown, started;
        double fromQuery = -1, emptyFromQuery = -1;
        if (ok && !lujobs.run(simulator.port, "p1", shown, fromQuery))
            ok = failed("lujobs on p1");
        if (ok && !lujobs.run(simulator.port, "p2", started, emptyFromQuery))
            ok = failed("lujobs on an empty printer");
        listShown = std::min(listShown, shown.seconds);
        listFromQuery = std::min(listFromQuery, fromQuery);
        listStart = std::min(listStart, started.seconds);
        listPeak = std::max(listPeak, shown.peakKiB);
        startPeak = std::max(startPeak, started.peakKiB);
        ok = ok && findRound(javaFind, simulator.port, java, "the Java finder");
        // Right after the finder, with its request, as many calls.
        ok = ok && findRound(libraryFindQuery, simulator.port, own,
                             "the library's query with the finder's request");
    }
    simulator.stop();
    if (!ok)
        return failed("a job list");
    if (queryReply.jobs != jobs || libraryJobs != jobs || listQueryJobs != jobs) {
        std::fprintf(stderr,
                     "xnbench: %d jobs held, the reply names %lld, the library read %lld, the "
                     "job list's query %lld\n",
                     jobs, queryReply.jobs, libraryJobs, listQueryJobs);
        return false;
    }
    if (java.found != jobs || own.found != jobs) {
        std::fprintf(stderr,
                     "xnbench: %d jobs held, the Java finder found %lld, the library's query "
                     "with its request %lld\n",
                     jobs, java.found, own.found);
        return false;
    }
    if (xnlsBytes != listReply.bytes) {
        std::fprintf(stderr, "xnbench: xnls wrote %lld bytes of a %lld-byte reply\n", xnlsBytes,
                     listReply.bytes);
        return false;
    }
    const double plain = bestPlainCopy("", queryReply.bytes, rounds, nullptr);
    const double plainList = bestPlainCopy("", listReply.bytes, rounds, nullptr);
    const double mib = static_cast<double>(queryReply.bytes) / (1 << 20);
    char work[96], figure[96], baseline[96];
    std::snprintf(work, sizeof work, "job query, %d jobs (%.1f MiB reply)", jobs, mib);
    row(work, "library " + secs(library), "bare receive " + secs(bareQuery), library / bareQuery);
    // The floor that the list's classes set: receiving the reply, then only allocating and
    // writing the objects the list holds, at their classes' sizes.
    std::snprintf(work, sizeof work, "job query floor, %d jobs", jobs);
    row(work, "receive + objects alone " + secs(bareQuery + objectsAlone),
        "bare receive " + secs(bareQuery), (bareQuery + objectsAlone) / bareQuery);
    std::snprintf(figure, sizeof figure, "library peak +%.1f MiB", growth / 1024.0);
    std::snprintf(baseline, sizeof baseline, "reply %.1f MiB", mib);
    std::snprintf(work, sizeof work, "job query memory, %d jobs", jobs);
    row(work, figure, baseline, growth / 1024.0 / mib);
    const double objectBytes =
        static_cast<double>(jobs) * (sizeof(XnJob) + 20 * sizeof(void*)) +
        static_cast<double>(held.documents) * (sizeof(XnDocument) + 10 * sizeof(void*)) +
        static_cast<double>(held.attributes) * (sizeof(AttributeString) + 10 * sizeof(void*)) +
        static_cast<double>(held.values) * sizeof(Str);
    std::snprintf(figure, sizeof figure, "objects alone %.1f MiB", objectBytes / (1 << 20));
    std::snprintf(work, sizeof work, "job query memory floor, %d jobs", jobs);
    row(work, figure, baseline, objectBytes / (1 << 20) / mib);
    std::snprintf(work, sizeof work, "xnls -P p1, %d jobs (%.1f MiB)", jobs,
                  static_cast<double>(listReply.bytes) / (1 << 20));
    row(work, "xnls " + secs(xnls), "bare receive " + secs(bareList), xnls / bareList);
    // The job list against the library's query with its own request; the rows "old baseline"
    // keep the full query of every attribute and document beside them for this release only,
    // and go in the next.
    std::snprintf(work, sizeof work, "job list shown, %d jobs", jobs);
    std::snprintf(figure, sizeof figure, "lujobs %s (start %s)", secs(listShown).c_str(),
                  secs(listStart).c_str());
    row(work, figure, "list query " + secs(listQuery), listShown / listQuery);
    std::snprintf(work, sizeof work, "job list shown, %d jobs, old baseline", jobs);
    row(work, figure, "library " + secs(library), listShown / library);
    std::snprintf(work, sizeof work, "job list from its query, %d jobs", jobs);
    std::snprintf(figure, sizeof figure, "lujobs %s", secs(listFromQuery).c_str());
    row(work, figure, "list query " + secs(listQuery), listFromQuery / listQuery);
    std::snprintf(work, sizeof work, "job list memory, %d jobs", jobs);
    std::snprintf(figure, sizeof figure, "lujobs peak +%s (start %s)",
                  mebibytes(listPeak - startPeak).c_str(), mebibytes(startPeak).c_str());
    row(work, figure, "list query peak +" + mebibytes(listQueryGrowth),
        static_cast<double>(listPeak - startPeak) /
            static_cast<double>(std::max(listQueryGrowth, 1L)));
    std::snprintf(work, sizeof work, "job list memory, %d jobs, old baseline", jobs);
    row(work, figure, "library peak +" + mebibytes(growth),
        static_cast<double>(listPeak - startPeak) / static_cast<double>(std::max(growth, 1L)));
    std::snprintf(work, sizeof work, "Java finder, %d jobs", jobs);
    std::snprintf(figure, sizeof figure, "findObjects %s", secs(java.best).c_str());
    row(work, figure, "its request, paged " + secs(own.best), java.best / own.best);
    std::snprintf(work, sizeof work, "Java finder first call, %d jobs", jobs);
    std::snprintf(figure, sizeof figure, "findObjects %s", secs(java.first).c_str());
    row(work, figure, "its request, paged " + secs(own.first), java.first / own.first);
    std::snprintf(work, sizeof work, "simulator answering the query, %d jobs", jobs);
    row(work, "answer " + secs(bareQuery), "plain copy " + secs(plain), bareQuery / plain);
    std::snprintf(work, sizeof work, "simulator answering xnls, %d jobs", jobs);
    row(work, "answer " + secs(bareList), "plain copy " + secs(plainList), bareList / plainList);
    return true;
}

// Copies a file into the spool folder through this program's memory, block bytes a read and a
// write: the spooling that the port road does first, at the speed of a plain copy.
bool copyInto(const std::string& from, const std::string& to, size_t block = 1 << 20)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<char> buffer(block);
    bool ok = in >= 0 && out >= 0;
    ssize_t got;
    while (ok && (got = read(in, buffer.data(), buffer.size())) > 0)
        ok = write(out, buffer.data(), static_cast<size_t>(got)) == got;
    if (in >= 0)
        close(in);
    if (out >= 0 && close(out) != 0)
        ok = false;
    return ok;
}

// Copies a file into the spool folder by the kernel (copy_file_range, or sendfile where the
// folders' file systems refuse it), the bytes never passing through this program.
bool kernelCopyInto(const std::string& from, const std::string& to)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = in >= 0 && out >= 0;
    bool range = true;
    // Both go on from the files' offsets, so sendfile takes over wherever the other stopped.
    for (ssize_t n = 1; ok && n > 0;) {
        if (range) {
            n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n < 0 &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                range = false;
                n = 1;
                continue;
            }
        } else {
            n = sendfile(out, in, nullptr, 1 << 30);
        }
        ok = n >= 0;
    }
    if (in >= 0)
        close(in);
    if (out >= 0 && close(out) != 0)
        ok = false;
    return ok;
}

// The sizes of the kernel's sends that a floor tries, the best of them counting: the blocks
// the client library sends a file in, and the whole file in one call.
std::vector<long long> floorPieces(long long size)
{
    return {50000, size};
}

// The size of the kernel's sends of a file of `size` bytes, as a row shows it.
std::string pieceText(long long piece, long long size)
{
    return piece == size ? "1 call" : std::to_string(piece) + " B";
}

// Sends a file to the simulator as the kernel can: the request (which names the file), and the
// file sent by the kernel (sendfile) when the simulator asks for it, piece bytes a call.
// Seconds, or -1 when something failed.
double kernelSend(const std::string& request, const std::string& file, long long size,
                  long long piece, int port)
{
    const auto start = Clock::now();
    const Upload upload{open(file.c_str(), O_RDONLY | O_CLOEXEC), size, piece};
    const int fd = upload.file >= 0 ? connectTo(port) : -1;
    BareReply reply;
    const bool ok =
        fd >= 0 && sendRequest(fd, request) && receiveReply(fd, reply, upload) && reply.bytes > 0;
    if (fd >= 0)
        close(fd);
    if (upload.file >= 0)
        close(upload.file);
    const double elapsed = seconds(start);
    return ok ? elapsed : -1;
}

// The port road's floor to the simulator: the file copied into the spool folder (by the
// kernel, or through this program's memory in `block`-byte reads and writes when block is not
// 0), the copy submitted with `request` (which names it) and sent by the kernel (kernelSend);
// the copy removed. Seconds, or -1 when something failed.
double spoolSend(const std::string& request, const std::string& file, const std::string& copy,
                 long long size, long long piece, size_t block, int port)
{
    const auto start = Clock::now();
    const bool ok = (block ? copyInto(file, copy, block) : kernelCopyInto(file, copy)) &&
                    kernelSend(request, copy, size, piece, port) > 0;
    std::remove(copy.c_str());
    const double elapsed = seconds(start);
    return ok ? elapsed : -1;
}

// Waits up to a minute for a daemon's output file to reach size bytes, then empties it.
bool awaitOutput(const std::string& path, long long size)
{
    const auto until = Clock::now() + std::chrono::seconds(60);
    bool whole = false;
    while (!whole && Clock::now() < until) {
        std::error_code error;
        whole = static_cast<long long>(std::filesystem::file_size(path, error)) >= size && !error;
        if (!whole)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (truncate(path.c_str(), 0) != 0 && whole)
        return false;
    return whole;
}

// The port monitor's surroundings: the spool folder, the install folder of the job list
// (whose "Vuzedi.ini" suppresses the job settings), and the ports LV1: (the simulator's p1)
// and LP1: (a line-printer daemon's queue).
struct PortSetup {
    std::string registry, spool;

    // A port's section of the store: a server at 127.0.0.1 and its printer.
    static std::string portSection(const std::string& name, int port, const std::string& printer,
                                   const std::string& server)
    {
        return "\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Print\\Monitors\\"
               "Lumaset Vuzedi\\Ports\\" +
               name + "]\n\"Host\"=\"127.0.0.1\"\n\"Port\"=\"" + std::to_string(port) +
               "\"\n\"Printer\"=\"" + printer + "\"\n\"Server\"=\"" + server + "\"\n";
    }

    // The store's configuration and the sections of `ports`, in the file `name` of directory.
    bool write(const std::string& directory, const std::string& name, const std::string& ports)
    {
        registry = directory + "/" + name;
        spool = directory + "/spool";
        std::system(("mkdir -p '" + spool + "'").c_str());
        return writeText(registry,
                         "[HKEY_LOCAL_MACHINE\\Software\\Norvel\\Lumaset Vuzedi\\Configuration]\n"
                         "\"SpoolDir\"=\"" +
                             spool + "\"\n\"InstallPath\"=\"" + directory + "/install\"\n" + ports);
    }

    bool write(const std::string& directory, int simulatorPort, int lpdPort)
    {
        return write(directory, "registry-ports",
                     portSection("LV1:", simulatorPort, "p1", "Lumaset Manager") +
                         portSection("LP1:", lpdPort, "bench", "Network Printer"));
    }

    Run print(const std::string& port, const std::string& file) const
    {
        return spooler({"print", "--port", port, file});
    }

    Run spooler(const std::vector<std::string>& args) const
    {
        std::vector<std::string> command{programs + "/xnspool"};
        command.insert(command.end(), args.begin(), args.end());
        return runProgram(
            command, 0, "", nullptr,
            {{"XN_REGISTRY", registry}, {"XNNOTIFY", "1"}, {"QT_QPA_PLATFORM", "offscreen"}});
    }
};

// LPRng's lpr sending a file to queue, in a mount namespace of its own with conf bound over
// /etc/lprng.
Run lprRun(const std::string& conf, const std::string& queue, const std::string& file)
{
    return runProgram({"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                       "mount --bind \"$0\" /etc/lprng && exec /usr/bin/lpr -P \"$1\" \"$2\"", conf,
                       queue, file},
                      0, "");
}

// The pieces xnspool hands to WritePort, which the floor through memory copies in.
const size_t SPOOLER_PIECE = 64 << 10;

double median(std::vector<double> figures)
{
    if (figures.empty())
        return -1;
    std::sort(figures.begin(), figures.end());
    const std::size_t half = figures.size() / 2;
    return figures.size() % 2 ? figures[half] : (figures[half - 1] + figures[half]) / 2;
}

// The request the port road sends the simulator for `file`, as a recording simulator received
// it, with its spool file's name replaced by `copy`: the request of the floor. False unless
// the floor's send of it makes the simulator record the same request and the same length of
// file as the road's print did.
bool portRequest(const std::string& file, const std::string& copy, const std::string& objects,
                 const std::string& directory, std::string& request)
{
    const std::string records = directory + "/records-port";
    Simulator simulator;
    if (!startRecording(simulator, objects, records))
        return false;
    const long long size = static_cast<long long>(std::filesystem::file_size(file));
    PortSetup setup;
    const bool printed =
        setup.write(directory, "registry-record",
                    PortSetup::portSection("LV1:", simulator.port, "p1", "Lumaset Manager")) &&
        setup.print("LV1:", file).status == 0;
    // The print's request is the one a file came for: the server's check before it has none.
    std::vector<Received> road;
    for (const Received& one : printed ? received(records) : std::vector<Received>())
        if (one.uploaded >= 0)
            road.push_back(one);
    const std::string named = "\nzO" + setup.spool + "/";
    const std::size_t at = road.size() == 1 ? road[0].request.find(named) : std::string::npos;
    const std::size_t end =
        at == std::string::npos ? at : road[0].request.find('\n', at + named.size());
    bool same = end != std::string::npos && road[0].uploaded == size;
    if (same) {
        request = road[0].request;
        request.replace(at, end - at, "\nzO" + copy);
        const std::vector<Received> before = received(records);
        same = spoolSend(request, file, copy, size, size, 0, simulator.port) > 0;
        const std::vector<Received> after = received(records);
        same = same && after.size() == before.size() + 1 && after.back().request == request &&
               after.back().uploaded == size;
    }
    simulator.stop();
    std::filesystem::remove_all(records);
    if (!same)
        std::fprintf(stderr, "xnbench: the port road's request cannot be sent alike by its "
                             "floor, or the two sent different bytes\n");
    return same;
}

// The port road of a large file to the simulator and to LPRng's lpd, beside the floor that
// spooling first sets.
bool portRows(const std::string& big, long long fileMiB, const std::string& objects,
              int simulatorPort, size_t block, int rounds, const std::string& directory)
{
    const long long size = fileMiB << 20;
    LprngDaemon lpd({"bench"});
    std::string why;
    const bool haveLpd = lpd.start(why);
    if (!haveLpd)
        std::fprintf(stderr, "xnbench: no line-printer rows: %s\n", why.c_str());
    PortSetup setup;
    if (!setup.write(directory, simulatorPort, haveLpd ? lpd.port() : 515))
        return failed("writing the port settings");
    const std::string copy = setup.spool + "/floor.bin";
    std::string request;
    if (!portRequest(big, copy, objects, directory, request))
        return false;
    // lpr reads its settings from /etc/lprng only: a folder of ours is bound there for it.
    const std::string conf = directory + "/lprconf";
    std::system(("mkdir -p '" + conf + "'").c_str());
    if (!writeText(conf + "/lpd.conf", "printcap_path=/etc/lprng/printcap\n") ||
        !writeText(conf + "/printcap", ""))
        return failed("writing lpr's settings");
    const std::vector<long long> pieces = floorPieces(size);
    std::vector<double> road, throughMemory, oldFloor;
    std::vector<std::vector<double>> kernel(pieces.size());
    long roadPeak = 0, lpdPeak = 0;
    bool ok = true;
    // Each step starts with the page cache clean: the write-back of the step before would
    // otherwise slow the next one down.
    const auto print = [&] {
        sync();
        const Run printed = setup.print("LV1:", big);
        road.push_back(printed.seconds);
        roadPeak = std::max(roadPeak, printed.peakKiB);
        return printed.status == 0 || failed("xnspool print to the simulator");
    };
    const auto floors = [&] {
        bool sent = true;
        for (std::size_t i = 0; i < pieces.size() && sent; ++i) {
            sync();
            kernel[i].push_back(spoolSend(request, big, copy, size, pieces[i], 0, simulatorPort));
            sent = kernel[i].back() > 0 || failed("the kernel's spool-then-send floor");
        }
        sync();
        throughMemory.push_back(
            sent ? spoolSend(request, big, copy, size, 50000, SPOOLER_PIECE, simulatorPort) : -1);
        sent = sent && (throughMemory.back() > 0 || failed("the floor through memory"));
        sync();
        const auto start = Clock::now();
        const bool copied = sent && copyInto(big, copy);
        const double plain = copied ? plainCopy(copy, size, block) : -1;
        std::remove(copy.c_str());
        oldFloor.push_back(seconds(start));
        return sent && (plain > 0 || failed("the spool-then-send floor"));
    };
    // The road and its floors alternate, each first in every other round, so that a machine
    // busy for a while slows both alike; the rows compare their medians.
    const int alternations = 2 * rounds + 1;
    for (int round = 0; round < alternations && ok; ++round)
        ok = round % 2 == 0 ? print() && floors() : floors() && print();
    double lpdRoad = 1e30, lpr = 1e30, lprFloor = 1e30;
    for (int round = 0; round < rounds && ok && haveLpd; ++round) {
        sync();
        const Run delivered = setup.print("LP1:", big);
        ok = (delivered.status == 0 || failed("xnspool print to lpd")) &&
             (awaitOutput(lpd.output("bench"), size) || failed("lpd's output"));
        lpdRoad = std::min(lpdRoad, delivered.seconds);
        lpdPeak = std::max(lpdPeak, delivered.peakKiB);
        const std::string queue = "bench@127.0.0.1%" + std::to_string(lpd.port());
        sync();
        const Run plain = lprRun(conf, queue, big);
        ok = ok && (plain.status == 0 || failed("lpr")) &&
             (awaitOutput(lpd.output("bench"), size) || failed("lpd's output of lpr"));
        lpr = std::min(lpr, plain.seconds);
        sync();
        const auto start = Clock::now();
        ok = ok && (copyInto(big, copy) || failed("copying into the spool folder"));
        const Run spooled = lprRun(conf, queue, copy);
        std::remove(copy.c_str());
        ok = ok && (spooled.status == 0 || failed("lpr of the spooled copy"));
        lprFloor = std::min(lprFloor, seconds(start));
        ok = ok && (awaitOutput(lpd.output("bench"), size) || failed("lpd's output of the copy"));
    }
    lpd.stop();
    if (!ok)
        return false;
    std::size_t best = 0;
    for (std::size_t i = 1; i < pieces.size(); ++i)
        if (median(kernel[i]) < median(kernel[best]))
            best = i;
    const double roadTime = median(road), kernelFloor = median(kernel[best]);
    char work[96], figure[96], baseline[96];
    std::snprintf(work, sizeof work, "port LV1: of a %lld MiB file, medians of %d", fileMiB,
                  alternations);
    std::snprintf(figure, sizeof figure, "xnspool %s, peak %s", secs(roadTime).c_str(),
                  mebibytes(roadPeak).c_str());
    const std::string piece = pieceText(pieces[best], size);
    std::snprintf(baseline, sizeof baseline, "kernel spool+send %s (%s)", secs(kernelFloor).c_str(),
                  piece.c_str());
    row(work, figure, baseline, roadTime / kernelFloor);
    // The same floor with the copy into the spool folder made through memory, as WritePort is
    // handed the bytes: what is left above it is the road's own.
    std::snprintf(work, sizeof work, "port LV1: of a %lld MiB file, through memory", fileMiB);
    std::snprintf(baseline, sizeof baseline, "spool by 64 KiB reads+send %s",
                  secs(median(throughMemory)).c_str());
    row(work, figure, baseline, roadTime / median(throughMemory));
    // The floor of a copy through this program's blocks to a thread of its own, for this
    // release only: the next drops it.
    std::snprintf(work, sizeof work, "port LV1: of a %lld MiB file, old floor", fileMiB);
    row(work, figure, "spool, send " + secs(median(oldFloor)), roadTime / median(oldFloor));
    if (haveLpd) {
        std::snprintf(work, sizeof work, "port LP1: to lpd, %lld MiB", fileMiB);
        std::snprintf(figure, sizeof figure, "xnspool %s, peak %s", secs(lpdRoad).c_str(),
                      mebibytes(lpdPeak).c_str());
        std::snprintf(baseline, sizeof baseline, "spool, lpr %s (lpr %s)", secs(lprFloor).c_str(),
                      secs(lpr).c_str());
        row(work, figure, baseline, lpdRoad / lprFloor);
    }
    return true;
}

// A print through one port of a registry store of `ports` ports (each the simulator's p1),
// against reading the same store once (xnspool show-port of that port, which reads and indexes
// it and nothing more): processor time and peak memory, the best of the rounds.
struct StoreCost {
    long long bytes = 0;
    double print = 1e30, read = 1e30;
    long printPeak = 1L << 40, readPeak = 1L << 40;
};

bool storeCost(int ports, int simulatorPort, int rounds, const std::string& directory,
               StoreCost& cost)
{
    std::string sections;
    for (int i = 1; i <= ports; ++i)
        sections += PortSetup::portSection("LV" + std::to_string(i) + ":", simulatorPort, "p1",
                                           "Lumaset Manager");
    PortSetup setup;
    const std::string file = directory + "/one-page.txt";
    if (!setup.write(directory, "registry-" + std::to_string(ports), sections) ||
        !writeText(file, "one page\n"))
        return failed("writing the registry store");
    // Last changed long ago, as a store mostly is: a reader may keep it parsed.
    const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    if (utimensat(AT_FDCWD, setup.registry.c_str(), times, 0) != 0)
        return failed("dating the registry store");
    cost.bytes = static_cast<long long>(std::filesystem::file_size(setup.registry));
    const std::string port = "LV" + std::to_string(ports) + ":";
    const std::string values = "Host=127.0.0.1\nPort=" + std::to_string(simulatorPort) +
                               "\nPrinter=p1\nServer=Lumaset Manager\n";
    for (int round = 0; round < rounds; ++round) {
        const Run printed = setup.print(port, file);
        const Run read = setup.spooler({"show-port", port});
        if (printed.status != 0 || read.status != 0 || read.text != values)
            return failed("xnspool through a port of a large registry store");
        cost.print = std::min(cost.print, printed.cpuSeconds);
        cost.read = std::min(cost.read, read.cpuSeconds);
        cost.printPeak = std::min(cost.printPeak, printed.peakKiB);
        cost.readPeak = std::min(cost.readPeak, read.peakKiB);
    }
    return true;
}

// What a print through a port costs more with 30,000 ports in the store than with one, against
// what reading that store once costs more: processor time, and peak memory against the store.
bool registryRows(int simulatorPort, int rounds, const std::string& directory)
{
    const int many = 30000;
    StoreCost one, all;
    if (!storeCost(1, simulatorPort, rounds, directory, one) ||
        !storeCost(many, simulatorPort, rounds, directory, all))
        return false;
    char work[96], figure[96], baseline[96];
    std::snprintf(work, sizeof work, "print via 1 of %d ports (%.1f MiB store)", many,
                  static_cast<double>(all.bytes) / (1 << 20));
    std::snprintf(figure, sizeof figure, "CPU +%s (1 port %s)", secs(all.print - one.print).c_str(),
                  secs(one.print).c_str());
    std::snprintf(baseline, sizeof baseline, "store read once +%s",
                  secs(all.read - one.read).c_str());
    row(work, figure, baseline, (all.print - one.print) / std::max(all.read - one.read, 1e-3));
    std::snprintf(work, sizeof work, "print via 1 of %d ports, memory", many);
    std::snprintf(figure, sizeof figure, "peak +%s (read once +%s)",
                  mebibytes(all.printPeak - one.printPeak).c_str(),
                  mebibytes(all.readPeak - one.readPeak).c_str());
    row(work, figure, "store " + mebibytes(static_cast<long>(all.bytes >> 10)),
        static_cast<double>(all.printPeak - one.printPeak) * 1024 / static_cast<double>(all.bytes));
    return true;
}

// xnpr's request to print `file`, as a simulator recorded it for `sample` and with the
// sample's name replaced; false unless a bare client that sends that request for the sample
// and the file by the kernel (kernelSend) makes the simulator record the same request and the
// same length of file as xnpr did.
bool xnprRequest(const std::string& xnpr, const std::string& objects, const std::string& sample,
                 const std::string& file, const std::string& directory, std::string& request)
{
    const std::string records = directory + "/records-xnpr";
    Simulator simulator;
    if (!startRecording(simulator, objects, records))
        return false;
    const long long size = static_cast<long long>(std::filesystem::file_size(sample));
    const bool printed = runProgram({xnpr, "-P", "p1", sample}, simulator.port, "").status == 0;
    const std::vector<Received> xnprs = received(records);
    const bool sent = printed && xnprs.size() == 1 &&
                      kernelSend(xnprs[0].request, sample, size, size, simulator.port) > 0;
    const std::vector<Received> both = received(records);
    simulator.stop();
    const std::string named = "\nzO" + sample + "\n";
    const std::size_t at = sent ? both[0].request.find(named) : std::string::npos;
    if (!sent || both.size() != 2 || both[1].request != both[0].request ||
        both[0].uploaded != size || both[1].uploaded != size || at == std::string::npos) {
        std::fprintf(stderr, "xnbench: xnpr's request cannot be sent alike by the kernel's "
                             "floor, or the two sent different bytes\n");
        return false;
    }
    request = both[0].request;
    request.replace(at, named.size(), "\nzO" + file + "\n");
    return true;
}

// xnpr of `count` small documents to a server of this program's that asks for each by another
// spelling of its path ("DIR/./dN.txt"), takes its upload and ends the reply: the seconds of
// the best run, or -1 when a run fails. After the reply the client checks that every document
// was asked for; that check must cost no more per document at one count than at another.
double spelledDocuments(const std::string& xnpr, int count, int rounds,
                        const std::string& directory)
{
    const std::string folder = directory + "/documents-" + std::to_string(count);
    std::error_code failedMake;
    std::filesystem::create_directories(folder, failedMake);
    std::vector<std::string> args{xnpr, "-P", "p1"};
    for (int i = 1; i <= count && !failedMake; ++i) {
        args.push_back(folder + "/d" + std::to_string(i) + ".txt");
        if (!writeText(args.back(), "page\n"))
            return -1;
    }
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        int uploads = 0;
        LpdTestPeer peer([&](LpdTestPeer& p, int) {
            // Each small frame goes at once, as the simulator's do: no waits for delayed
            // acknowledgements between the uploads.
            const int one = 1;
            setsockopt(p.connection().getDescriptor(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::string request;
            if (!p.receiveRequest(&request))
                return;
            std::istringstream lines(request);
            for (std::string line; std::getline(lines, line);) {
                const std::size_t slash = line.rfind('/');
                if (line.rfind("zO", 0) != 0 || slash == std::string::npos)
                    continue;
                const std::string spelled = line.substr(2, slash - 2) + "/." + line.substr(slash);
                char* name = nullptr;
                char* data = nullptr;
                long length = 0;
                const bool taken =
                    p.protocol().sendReadFile(spelled.c_str(), READ_FILE_AS_IS) == 0 &&
                    p.protocol().receiveDataFile("/dev/null", name, data, length) == 0;
                delete[] name;
                delete[] data;
                if (!taken)
                    return;
                ++uploads;
            }
            p.send(LpdTestPeer::hex("00 00 00 00"));
            p.expect(LpdTestPeer::hex("00"), "ack of end");
        });
        const Run run = runProgram(args, peer.port(), "");
        const bool clean = peer.finish().empty();
        if (run.status != 0 || !clean || uploads != count)
            return -1;
        best = std::min(best, run.seconds);
    }
    std::filesystem::remove_all(folder, failedMake);
    return best;
}

// xnpr of many documents that the server asks for by other spellings of their paths, per
// document, against the same with a quarter of them: linear work shows a ratio near 1.
bool spellingRows(int rounds, const std::string& directory)
{
    const std::string xnpr = programs + "/xnpr";
    const int few = 1000, many = 4000;
    const double fewTime = spelledDocuments(xnpr, few, rounds, directory);
    const double manyTime = fewTime > 0 ? spelledDocuments(xnpr, many, rounds, directory) : -1;
    if (fewTime <= 0 || manyTime <= 0)
        return failed("xnpr of documents asked for by other spellings");
    char work[96], figure[96], baseline[96];
    std::snprintf(work, sizeof work, "xnpr of %d documents asked as DIR/./NAME", many);
    std::snprintf(figure, sizeof figure, "%s, %.3f ms each", secs(manyTime).c_str(),
                  manyTime * 1000 / many);
    std::snprintf(baseline, sizeof baseline, "%d: %.3f ms each", few, fewTime * 1000 / few);
    row(work, figure, baseline, (manyTime / many) / (fewTime / few));
    return true;
}

bool printRows(long long fileMiB, long long stdinMiB, int rounds, const std::string& directory)
{
    const std::string objects = directory + "/objects-print.txt";
    const std::string big = directory + "/payload.bin";
    const std::string small = directory + "/stdin.bin";
    if (!writeObjects(objects, 0) || !writeFile(big, fileMiB << 20) ||
        !writeFile(small, stdinMiB << 20))
        return failed("writing the payloads");
    const std::string xnpr = programs + "/xnpr";
    std::string request;
    if (!xnprRequest(xnpr, objects, small, big, directory, request))
        return false;
    Simulator simulator;
    if (!simulator.start(objects))
        return failed("starting the simulator");
    double printed = 1e30, kernel = 1e30;
    long long kernelPiece = 0;
    // The runs of the smaller input are short, and so repeated within each round: the file,
    // standard input redirected from the same file, and the same bytes through a pipe.
    const int repeats = 5;
    double fromFile = 1e30, fromStdin = 1e30, fromPipe = 1e30, pipeAlone = 1e30;
    long clientPeak = 0;
    size_t block = 0;
    bool ok = true;
    // Each round sends the file by the kernel and prints it, one after the other, so that both
    // meet the machine in the same state.
    for (int round = 0; round < rounds && ok; ++round) {
        // Which size of the kernel's sends is fastest depends on the machine: the best of a few.
        for (long long piece : floorPieces(fileMiB << 20)) {
            const double t = kernelSend(request, big, fileMiB << 20, piece, simulator.port);
            ok = ok && (t > 0 || failed("the kernel's send of the file"));
            if (ok && t < kernel) {
                kernel = t;
                kernelPiece = piece;
            }
        }
        // The old floor of the port road: a plain copy to a thread of this program.
        ok = ok && (bestPlainCopy(big, fileMiB << 20, 1, &block) > 0 || failed("the plain copy"));
        const Run a = runProgram({xnpr, "-P", "p1", big}, simulator.port, "");
        ok = ok && a.status == 0;
        printed = std::min(printed, a.seconds);
        clientPeak = std::max(clientPeak, a.peakKiB);
        for (int i = 0; i < repeats && ok; ++i) {
            const Run b = runProgram({xnpr, "-P", "p1", small}, simulator.port, "");
            const Run c = runProgram({xnpr, "-P", "p1", "-"}, simulator.port, small);
            const Run d = runProgram({xnpr, "-P", "p1", "-"}, simulator.port, "", &small);
            // The pipe drained by a program that only reads it: what any reader of it costs.
            const Run e = runProgram({"/bin/dd", "of=/dev/null", "bs=4M", "status=none"},
                                     simulator.port, "", &small);
            ok = b.status == 0 && c.status == 0 && d.status == 0 && e.status == 0;
            fromFile = std::min(fromFile, b.seconds);
            fromStdin = std::min(fromStdin, c.seconds);
            fromPipe = std::min(fromPipe, d.seconds);
            pipeAlone = std::min(pipeAlone, e.seconds);
        }
    }
    const long simulatorPeak = simulator.peakKiB();
    ok = ok && portRows(big, fileMiB, objects, simulator.port, block, rounds, directory) &&
         registryRows(simulator.port, rounds, directory);
    simulator.stop();
    std::remove(big.c_str());
    std::remove(small.c_str());
    if (!ok)
        return failed("xnpr");
    char work[96], figure[96], baseline[96];
    std::snprintf(work, sizeof work, "xnpr of a %lld MiB file", fileMiB);
    const std::string piece = pieceText(kernelPiece, fileMiB << 20);
    std::snprintf(baseline, sizeof baseline, "request+sendfile %s (%s)", secs(kernel).c_str(),
                  piece.c_str());
    row(work, "xnpr " + secs(printed), baseline, printed / kernel);
    std::snprintf(figure, sizeof figure, "xnpr %.1f MiB, xnsim %.1f MiB", clientPeak / 1024.0,
                  simulatorPeak / 1024.0);
    std::snprintf(work, sizeof work, "peak memory printing %lld MiB", fileMiB);
    row(work, figure, "limit 32 MiB", std::max(clientPeak, simulatorPeak) / 1024.0 / 32);
    std::snprintf(work, sizeof work, "xnpr -P p1 - < file of %lld MiB", stdinMiB);
    row(work, "standard input " + secs(fromStdin), "the file " + secs(fromFile),
        fromStdin / fromFile);
    std::snprintf(work, sizeof work, "... | xnpr -P p1 - of %lld MiB", stdinMiB);
    std::snprintf(figure, sizeof figure, "pipe %s (alone %s)", secs(fromPipe).c_str(),
                  secs(pipeAlone).c_str());
    row(work, figure, "the file " + secs(fromFile), fromPipe / fromFile);
    return true;
}

// The simulator's own cost per job while it holds many, the same number of operations at every
// count held: printing one job (xnpr, one run per job), removing jobs (one xnrm naming them),
// cleaning a printer (xnclean of the jobs of p2, which holds as many at every count) and
// moving jobs again and again before the first job of p1 (each into the gap the last one
// left), each per job or move, the best of the rounds; every round starts a simulator afresh
// on the held jobs. A figure whose program failed stays negative.
struct PerJob {
    double print = -1, remove = -1, clean = -1, move = -1;
};

// How many of each operation a round makes, whatever the count held: as many as the smallest
// count allows.
struct Operations {
    int prints = 20;
    int removed = 0;
    int cleaned = 0;
    int moves = 0;

    explicit Operations(int fewestHeld)
        : removed(std::min(150, fewestHeld / 4)), cleaned(std::min(1000, fewestHeld / 4)),
          moves(std::min(500, fewestHeld / 4))
    {
    }
};

void keepBest(double& best, double now)
{
    best = best < 0 ? now : std::min(best, now);
}

// Moves jobs last, last-1 ... (moves of them) one after the other before the job `target`,
// each move a request of its own, in a process of its own; prints the seconds of all the moves.
int childMoves(int port, int last, int moves, int target)
{
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), port);
    const auto start = Clock::now();
    for (int i = 0; i < moves; ++i) {
        XnJob job;
        job.setObjectName(Str(std::to_string(last - i).c_str()));
        Str message;
        const Str before(std::to_string(target).c_str());
        if (const int rc = job.reorder(before, XnObject::SCHEDULE_BEFORE, message)) {
            std::fprintf(stderr, "moving job %d failed: %d %s\n", last - i, rc, message.ptr());
            return 1;
        }
    }
    std::printf("%f\n", seconds(start));
    return 0;
}

bool serverCosts(int held, const Operations& count, int rounds, const std::string& directory,
                 PerJob& best)
{
    const std::string objects = directory + "/objects-held-" + std::to_string(held) + ".txt";
    const std::string file = directory + "/one-page.txt";
    if (!writeObjects(objects, held, count.cleaned) || !writeText(file, "one page\n"))
        return failed("writing the held jobs");
    const std::string bin = XN_BINARY_DIR;
    std::vector<std::string> remove{bin + "/xnrm"};
    long long removedBytes = 0;
    for (int job = 1; job <= count.removed; ++job) {
        remove.push_back(std::to_string(job));
        removedBytes +=
            static_cast<long long>(("Job " + std::to_string(job) + " removed.\n").size());
    }
    // p2's jobs are the last held ones and the jobs printed, each named as it is removed.
    std::string cleaned;
    for (int job = held - count.cleaned + 1; job <= held + count.prints; ++job)
        cleaned += "Job " + std::to_string(job) + " removed.\n";
    cleaned += "Printer p2: " + std::to_string(count.cleaned + count.prints) + " jobs removed.\n";
    // The jobs moved are p1's last, before its first that stays (the removed ones are gone).
    const int lastOnP1 = held - count.cleaned, firstKept = count.removed + 1;
    bool ok = true;
    for (int round = 0; round < rounds && ok; ++round) {
        Simulator simulator;
        if (!simulator.start(objects, "", programs + "/xnsim"))
            return failed("starting the simulator");
        auto start = Clock::now();
        for (int i = 0; i < count.prints && ok; ++i)
            ok = runProgram({bin + "/xnpr", "-P", "p2", file}, simulator.port, "").status == 0 ||
                 failed("xnpr holding many jobs");
        if (ok)
            keepBest(best.print, seconds(start) / count.prints);
        start = Clock::now();
        const Run removing = ok ? runProgram(remove, simulator.port, "") : Run();
        ok = ok && ((removing.status == 0 && removing.outBytes == removedBytes) ||
                    failed("xnrm holding many jobs"));
        if (ok)
            keepBest(best.remove, seconds(start) / count.removed);
        start = Clock::now();
        const Run cleaning = ok ? runProgram({bin + "/xnclean", "p2"}, simulator.port, "") : Run();
        ok = ok && ((cleaning.status == 0 &&
                     cleaning.outBytes == static_cast<long long>(cleaned.size()) &&
                     cleaned.rfind(cleaning.text, 0) == 0) ||
                    failed("xnclean holding many jobs"));
        if (ok)
            keepBest(best.clean, seconds(start) / (count.cleaned + count.prints));
        // The simulator's own time: the client's share of each move is as large again.
        const double before = simulator.cpuSeconds();
        double moving = -1;
        if (ok)
            std::sscanf(
                runChild({"--child-moves", std::to_string(simulator.port), std::to_string(lastOnP1),
                          std::to_string(count.moves), std::to_string(firstKept)})
                    .c_str(),
                "%lf", &moving);
        ok = ok && (moving > 0 || failed("moving jobs holding many"));
        if (ok)
            keepBest(best.move, (simulator.cpuSeconds() - before) / count.moves);
        simulator.stop();
    }
    return ok;
}

std::string millis(double s)
{
    if (s < 0)
        return "failed";
    char text[64];
    std::snprintf(text, sizeof text, "%.3f ms", s * 1000);
    return text;
}

// Each count of held jobs against the smallest: the cost per job should not grow with them.
// The figures measured are shown even when a later one failed.
bool serverRows(std::vector<int> held, int rounds, const std::string& directory)
{
    if (held.empty())
        return true;
    std::sort(held.begin(), held.end());
    const Operations count(held.front());
    std::vector<PerJob> costs(held.size());
    bool ok = true;
    for (std::size_t i = 0; i < held.size() && ok; ++i)
        ok = serverCosts(held[i], count, rounds, directory, costs[i]);
    char baseline[96];
    const auto costRow = [&](const std::string& work, std::size_t i, double PerJob::*figure,
                             const char* program) {
        const double now = costs[i].*figure, base = costs.front().*figure;
        std::snprintf(baseline, sizeof baseline, "holding %d: %s", held.front(),
                      millis(base).c_str());
        row(work.c_str(), std::string(program) + " " + millis(now), baseline,
            now > 0 && base > 0 ? now / base : 0);
    };
    for (std::size_t i = 1; i < held.size(); ++i) {
        const std::string holding = ", holding " + std::to_string(held[i]);
        costRow("xnpr of one job (" + std::to_string(count.prints) + " runs)" + holding, i,
                &PerJob::print, "xnpr");
        costRow("xnrm per job (" + std::to_string(count.removed) + " jobs)" + holding, i,
                &PerJob::remove, "per job");
        costRow("xnclean per job (" + std::to_string(count.cleaned + count.prints) + " jobs)" +
                    holding,
                i, &PerJob::clean, "per job");
        costRow("moves to p1's head (" + std::to_string(count.moves) + ")" + holding, i,
                &PerJob::move, "xnsim CPU a move");
    }
    return ok;
}

const char* const USAGE =
    "usage: xnbench [--jobs N[,N...]] [--held N,N[,N...]] [--file-mib N] [--stdin-mib N]\n"
    "               [--rounds N] [--programs DIR]\n";

int usageError(const std::string& problem)
{
    std::fprintf(stderr, "xnbench: %s\n%s", problem.c_str(), USAGE);
    return 2;
}

// A whole decimal number from least to a million (counts, MiB, rounds); false for anything
// else.
bool readCount(const std::string& text, long long least, long long& value)
{
    if (text.empty() || text.size() > 7 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoll(text.c_str());
    return value >= least && value <= 1000000;
}

// Counts separated by commas, each at least `least`; an empty text is no count at all.
bool readCounts(const std::string& text, long long least, std::vector<int>& out)
{
    out.clear();
    std::stringstream in(text);
    std::string item;
    long long value = 0;
    while (std::getline(in, item, ',')) {
        if (!readCount(item, least, value))
            return false;
        out.push_back(static_cast<int>(value));
    }
    return text.empty() || text.back() != ',';
}

int runBench(int argc, char** argv)
{
    self = argv[0];
    if (argc == 3 && std::strcmp(argv[1], "--child-query") == 0)
        return childQuery(std::atoi(argv[2]), false);
    if (argc == 3 && std::strcmp(argv[1], "--child-list-query") == 0)
        return childQuery(std::atoi(argv[2]), true);
    if (argc == 4 && std::strcmp(argv[1], "--child-find-query") == 0)
        return childFindQuery(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc == 6 && std::strcmp(argv[1], "--child-moves") == 0)
        return childMoves(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                          std::atoi(argv[5]));
    if (argc == 6 && std::strcmp(argv[1], "--child-floor") == 0)
        return childFloor(std::atoll(argv[2]), std::atoll(argv[3]), std::atoll(argv[4]),
                          std::atoll(argv[5]));
    std::vector<int> jobCounts{10000, 100000}, heldCounts{2000, 100000};
    long long fileMiB = 1024, stdinMiB = 64, rounds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            writeOutput(USAGE, std::strlen(USAGE));
            return 0;
        }
        const bool known = option == "--jobs" || option == "--held" || option == "--file-mib" ||
                           option == "--stdin-mib" || option == "--rounds" ||
                           option == "--programs";
        if (!known)
            return usageError("unknown option " + option);
        if (i + 1 == argc)
            return usageError(option + " needs a value");
        const std::string value = argv[++i];
        bool valid = true;
        if (option == "--jobs")
            valid = readCounts(value, 1, jobCounts);
        else if (option == "--held")
            valid = readCounts(value, 2, heldCounts);
        else if (option == "--file-mib")
            valid = readCount(value, 1, fileMiB);
        else if (option == "--stdin-mib")
            valid = readCount(value, 1, stdinMiB);
        else if (option == "--rounds")
            valid = readCount(value, 1, rounds);
        else
            programs = value;
        if (!valid)
            return usageError("bad value for " + option + ": " + value);
    }
    // Each count's cost is shown against the smallest count's: one count alone has nothing to
    // stand beside.
    if (heldCounts.size() == 1)
        return usageError("--held needs two counts or none: each count's cost per job is "
                          "compared with the smallest count's");
    signal(SIGPIPE, SIG_IGN);
    // The folder of this run lies where TMPDIR says; the line-printer daemon's own folders are
    // reachable whatever its mode (LprngDaemon).
    std::error_code noTemp;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(noTemp);
    if (noTemp) {
        std::fprintf(stderr, "xnbench: TMPDIR names no folder: %s\n", std::getenv("TMPDIR"));
        return 1;
    }
    std::string pattern = temp / "xnbench.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "xnbench: no folder can be made as %s: %s\n", pattern.c_str(),
                     std::strerror(errno));
        return 1;
    }
    const std::string directory = pattern;
    // The logs of the programs measured, and of the library here, go to this run's folder.
    setenv("XNBASE", directory.c_str(), 1);
    setenv("XDG_STATE_HOME", (directory + "/state").c_str(), 1);
    std::printf("%-44s %-34s %-34s %9s\n", "work", "figure", "baseline", "ratio");
    bool ok = true;
    for (int jobs : jobCounts)
        ok = ok && jobListRows(jobs, static_cast<int>(rounds), directory);
    ok = ok && serverRows(heldCounts, static_cast<int>(rounds), directory);
    ok = ok && printRows(fileMiB, stdinMiB, static_cast<int>(rounds), directory);
    ok = ok && spellingRows(static_cast<int>(rounds), directory);
    std::filesystem::remove_all(directory, noTemp);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    startProcess();
    return endProgram(runBench(argc, argv));
}
