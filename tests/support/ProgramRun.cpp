#include "ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace
{

std::vector<std::string>
childEnvironment(const std::map<std::string, std::optional<std::string>>& changes)
{
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (!changes.count(entry.substr(0, entry.find('='))))
            result.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (value)
            result.push_back(name + "=" + *value);
    return result;
}

} // namespace

const std::string ProgramRun::BrokenPipe = "|";

ProgramResult ProgramRun::run() const
{
    ProgramResult result;
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        return result;
    std::vector<std::string> env = childEnvironment(environment);
    std::vector<char*> envp, argv;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        // The test writes to pipes the program may have left: that is the test's own setting.
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // Only the standard descriptors pass to the program: a socket or pipe of the test
        // held open by it would keep the test's peers waiting.
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        for (const auto& [fd, file] : streams) {
            int gone[2];
            if (file == BrokenPipe) {
                if (pipe(gone) != 0 || close(gone[0]) != 0 || dup2(gone[1], fd) < 0)
                    _exit(126);
                close(gone[1]);
                continue;
            }
            const int opened =
                file.empty() ? -1 : open(file.c_str(), fd == 0 ? O_RDONLY : O_WRONLY);
            if (!file.empty() && (opened < 0 || dup2(opened, fd) < 0))
                _exit(126);
            close(opened >= 0 ? opened : fd);
        }
        if (!directory.empty() && chdir(directory.c_str()) != 0)
            _exit(126);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return result;
    }
    signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
        // the program did not read its input; what it wrote still counts
    }
    close(in[1]);

    auto deadline = std::chrono::steady_clock::now() + timeLimit;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 1000) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    // Its streams closed, the program may still go on (one started with them closed).
    int status = 0;
    pid_t ended = 0;
    for (;;) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended < 0 && errno == EINTR)
            continue;
        if (ended != 0 || std::chrono::steady_clock::now() >= deadline)
            break;
        poll(nullptr, 0, 10);
    }
    if (ended == 0) {
        ADD_FAILURE() << path << " did not end within " << timeLimit.count()
                      << " s; it was killed";
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    // No program leaves its windows' toolkit objects to a thread that does not own them, which
    // Qt reports as "QObject::..." lines: every run of every program is held to it.
    EXPECT_EQ(result.err.find("QObject::"), std::string::npos)
        << path << " left Qt objects to another thread:\n"
        << result.err;
    result.err = withoutCoverageNotes(result.err);
    return result;
}

std::string withoutCoverageNotes(const std::string& text)
{
    std::string kept;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        if (text.compare(at, 24, "libgcov profiling error:") != 0)
            kept.append(text, at, end + 1 - at);
        at = end + 1;
    }
    return kept;
}
