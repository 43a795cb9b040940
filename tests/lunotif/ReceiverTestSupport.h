// What the receiver's tests share: a stand-in for its dialog, the event loop they run on, and
// a wait that runs it.
#pragma once

#include "CSmtpSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

inline constexpr long allSocketEvents =
    FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

// The receiver's dialog as far as sessions see it.
struct MessageLog : SmtpSessionOwner {
    std::vector<std::string> messages;
    int shown = 0;
    void AddMessage(const std::string& body) override { messages.push_back(body); }
    void ShowMessages() override { ++shown; }
};

// The event loop of this test program, with Windows Sockets started.
inline void startSocketEvents()
{
    static int argc = 1;
    static char name[] = "receiver-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
}

// Runs the event loop until the condition holds; false after the time-out.
inline bool pumpUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Starts a program with the variables of environment set over this process's; its output goes
// to outputPath. The pid, or -1.
inline pid_t spawnWith(const std::vector<std::string>& command, const std::string& outputPath,
                       const std::map<std::string, std::string>& environment = {})
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> settings;
    for (const auto& [name, value] : environment)
        settings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& setting : settings)
        envp.push_back(setting.data());
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq || !environment.count(std::string(*e, static_cast<size_t>(eq - *e))))
            envp.push_back(*e);
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Runs a program to its end while this thread's event loop keeps serving (the receiver runs on
// it); its exit code, -1 when it could not start or was stopped after 30 seconds. Its output
// goes to outputPath; environment holds variables to set for it.
inline int runWhilePumping(const std::vector<std::string>& command, const std::string& outputPath,
                           const std::map<std::string, std::string>& environment = {})
{
    const pid_t pid = spawnWith(command, outputPath, environment);
    if (pid < 0)
        return -1;
    int status = 0;
    bool ended = pumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    // What the program sent last may still wait to be read.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
