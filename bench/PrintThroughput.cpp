// Submits one large file as a print job through XnJob::print to the server simulator on
// 127.0.0.1 and reports its throughput next to a plain socket copy of the same bytes over
// loopback, measured in the same run, and the peak memory of the client and the simulator.
// The simulator discards the uploads (it records nothing), so both sides stream.
//
//   xnbench_print [size in MiB, default 1024] [rounds, default 3]
//
// XNBENCH_RECORDS=DIR makes the simulator record into DIR (its log and the uploads), to look
// into a failing run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Str.h"
#include "XnDocument.h"
#include "XnJob.h"
#include "XnObject.h"

namespace
{

using Clock = std::chrono::steady_clock;

// Wall time since `from`, in seconds, on the monotonic clock, so clock changes during a round do
// not skew it.
double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Fills the file with `size` bytes by repeating one 1 MiB block; for 2.5 MiB that is two whole
// blocks and a final 512 KiB piece. False when opening, any write or closing fails.
bool writeFile(const std::string& path, long long size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + 7);
    long long left = size;
    while (left > 0) {
        // Caps the last piece at what is left, so the file is exactly `size` bytes long.
        const size_t n = static_cast<size_t>(std::min<long long>(left, block.size()));
        if (std::fwrite(block.data(), 1, n, f) != n) {
            std::fclose(f);
            return false;
        }
        left -= static_cast<long long>(n);
    }
    // Buffered bytes are only written on close, so a late write error shows up here.
    return std::fclose(f) == 0;
}

// Peak resident memory of a process in KiB, from /proc.
long peakKiB(pid_t pid)
{
    // The VmHWM line gives peak resident memory. This returns -1 when the line is missing or the
    // process is gone.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Starts xnsim on port 0 and learns the port the simulator chose from the first line it prints,
// "listening N".
struct Simulator {
    pid_t pid = -1;
    int port = -1;

    bool start()
    {
        int out[2];
        if (pipe(out) != 0)
            return false;
        const std::string program = XN_BINARY_DIR "/xnsim";
        const std::string objects = XN_SOURCE_DIR "/standins/server/data/objects.txt";
        pid = fork();
        if (pid == 0) {
            // The child's standard output goes into the pipe, so the parent can read the listening
            // line.
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            const char* records = std::getenv("XNBENCH_RECORDS");
            if (records)
                execl(program.c_str(), "xnsim", "--port", "0", "--objects", objects.c_str(),
                      "--records", records, static_cast<char*>(nullptr));
            else
                execl(program.c_str(), "xnsim", "--port", "0", "--objects", objects.c_str(),
                      static_cast<char*>(nullptr));
            // Only reached when execl fails. The parent then reads end of file, gets an empty
            // line, and start returns false.
            _exit(127);
        }
        // The parent drops its write end, so a child that dies without printing gives end of file
        // instead of a read that blocks forever.
        close(out[1]);
        std::string line;
        char c;
        // Reads one byte at a time so that nothing past the first newline is consumed.
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        if (line.rfind("listening ", 0) != 0)
            return false;
        // The port follows the 10 characters of "listening ".
        port = std::atoi(line.c_str() + 10);
        return true;
    }

    void stop()
    {
        // Sends SIGTERM, then reaps the child. Resetting pid makes a second stop do nothing.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

// The reference: the file's bytes read in 64 KiB blocks and written to a loopback TCP
// connection whose far end reads and drops them.
double plainCopy(const std::string& path, long long size)
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the kernel pick a free port, and getsockname writes it back into
    // `address` for the connect below.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    long long received = 0;
    // The sink thread adds up every byte it receives. `received` is read only after join, so the
    // two threads never touch it at once.
    std::thread sink([&] {
        int peer = accept(listener, nullptr, nullptr);
        std::vector<char> buffer(1 << 16);
        ssize_t n;
        while ((n = recv(peer, buffer.data(), buffer.size(), 0)) > 0)
            received += n;
        close(peer);
    });
    // The clock starts before connect, so the figure covers connecting, reading the file and the
    // receiver draining the data.
    const auto start = Clock::now();
    int client = socket(AF_INET, SOCK_STREAM, 0);
    connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<char> block(1 << 16);
    size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) {
        size_t sent = 0;
        while (sent < n) {
            const ssize_t k = send(client, block.data() + sent, n - sent, 0);
            // If a send fails, that block is dropped, `received` falls short, and the result
            // becomes -1.
            if (k <= 0)
                break;
            sent += static_cast<size_t>(k);
        }
    }
    std::fclose(f);
    // Half-closing gives the sink end of file, which ends its recv loop so join can return.
    shutdown(client, SHUT_WR);
    sink.join();
    const double elapsed = seconds(start);
    close(client);
    close(listener);
    return received == size ? elapsed : -1;
}

double jobPrint(const std::string& path, const Simulator& simulator)
{
    // The remote host is set on every call; the simulator's port is fixed for the whole run.
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), simulator.port);
    // The time includes building the job and the document, not only the transfer.
    const auto start = Clock::now();
    XnJob job;
    job.createAttribute(Str("1.0.10175.1.3.1.43 = p1"));
    XnDocument document;
    document.setObjectName(Str(path.c_str()));
    job.appendDocument(document);
    Str message;
    const int rc = job.print(message, 0);
    const double elapsed = seconds(start);
    if (rc != 0) {
        std::fprintf(stderr, "print failed: %d %s\n", rc, message.ptr());
        return -1;
    }
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    // The arguments are not checked; a non-number parses as 0.
    const long long mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    // 1024 MiB shifted left by 20 gives 1073741824 bytes.
    const long long size = mib << 20;
    char directory[] = "/tmp/xnbench.XXXXXX";
    if (!mkdtemp(directory))
        return 1;
    const std::string path = std::string(directory) + "/payload.bin";
    if (!writeFile(path, size)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    Simulator simulator;
    if (!simulator.start()) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return 1;
    }
    // Taken before the rounds, so the final figure shows how much the print rounds raised the
    // client's peak.
    const long clientBefore = peakKiB(getpid());
    // The huge starting value lets the first round always become the best.
    double bestPlain = 1e30, bestPrint = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const double plain = plainCopy(path, size);
        const double print = jobPrint(path, simulator);
        if (plain < 0 || print < 0) {
            simulator.stop();
            return 1;
        }
        bestPlain = std::min(bestPlain, plain);
        bestPrint = std::min(bestPrint, print);
        std::printf("round %d: plain copy %.3f s, XnJob::print %.3f s\n", round + 1, plain, print);
    }
    // Read before stop, because the process's /proc entry disappears once it is reaped.
    const long simulatorPeak = peakKiB(simulator.pid);
    simulator.stop();
    std::remove(path.c_str());
    rmdir(directory);

    // Throughput is MiB divided by the best time; for example, 1024 MiB in 0.5 s is 2048 MiB/s.
    const double mb = static_cast<double>(size) / (1 << 20);
    std::printf("payload: %lld MiB, best of %d rounds\n", mib, rounds);
    std::printf("plain socket copy: %8.1f MiB/s\n", mb / bestPlain);
    // The print's share of plain-copy speed: a plain copy of 0.5 s and a print of 0.8 s give 0.62.
    std::printf("XnJob::print:      %8.1f MiB/s (%.2f of the plain copy)\n", mb / bestPrint,
                bestPlain / bestPrint);
    std::printf("peak memory: client %ld KiB (%ld KiB before the rounds), simulator %ld KiB\n",
                peakKiB(getpid()), clientBefore, simulatorPeak);
    return 0;
}
