#include "SimulatorProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

// Only against a simulator that never gets there: one that reads a large set of objects under
// the sanitizers on a loaded machine takes most of a minute to listen.
const auto safetyTimeout = std::chrono::seconds(120);

} // namespace

SimulatorProcess::SimulatorProcess(std::vector<std::string> options) : options(std::move(options))
{
}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

std::string SimulatorProcess::binding(const std::string& host) const
{
    return "FSTA" + host + ":" + portText();
}

bool SimulatorProcess::start(int port)
{
    listeningPort = -1;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    std::vector<std::string> args = {
        XN_BINARY_DIR "/xnsim", "--port",   std::to_string(port),  "--records",
        records.dir(),          "--script", records.path("script")};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Only calls that are safe after fork in a threaded process; the simulator keeps no
    // descriptor of the test's other than its standard ones.
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        // A test that dies before its destructor runs (a crash) takes its simulator along.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(127);
        dup2(out[1], 1);
        close_range(3, ~0U, 0);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return false;
    }
    // The simulator prints "listening PORT" once it accepts connections.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + safetyTimeout;
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready = {out[0], POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char c;
        if (read(out[0], &c, 1) != 1)
            break;
        line += c;
    }
    close(out[0]);
    if (line.rfind("listening ", 0) != 0) {
        stop();
        return false;
    }
    listeningPort = std::atoi(line.c_str() + 10);
    return true;
}

void SimulatorProcess::stop()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        // A stop ends a simulator that listens through exit(0); an exit with another status
        // (a sanitizer's finding, reported at the latest when the process ends) fails the
        // test that ran it.
        if (listeningPort >= 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0)
            ADD_FAILURE() << "the simulator, when stopped, ended with exit status "
                          << WEXITSTATUS(status);
    }
    pid = -1;
}

void SimulatorProcess::setScript(const std::string& text) const
{
    // Written aside and renamed so the simulator never reads half a script.
    records.write("script.new", text);
    std::filesystem::rename(records.path("script.new"), records.path("script"));
}

std::vector<std::string> SimulatorProcess::log() const
{
    return records.lines("log");
}

std::string SimulatorProcess::waitForLog(const std::string& prefix) const
{
    auto deadline = std::chrono::steady_clock::now() + safetyTimeout;
    do {
        for (const std::string& line : log())
            if (line.rfind(prefix, 0) == 0)
                return line;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::string();
}

std::string SimulatorProcess::readRecord(const std::string& name) const
{
    return records.read(name);
}

std::string SimulatorProcess::logField(const std::string& line, const std::string& key)
{
    const std::size_t at = line.find(" " + key + "=");
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + key.size() + 2;
    const std::size_t end = line.find(' ', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::pair<int, std::string>> SimulatorProcess::requests() const
{
    std::vector<std::pair<int, std::string>> out;
    for (const std::string& line : log()) {
        if (line.rfind("request ", 0) == 0)
            out.emplace_back(std::atoi(logField(line, "command").c_str()),
                             readRecord(logField(line, "file")));
    }
    return out;
}
