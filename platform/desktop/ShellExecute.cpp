#include "ShellExecute.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace
{

HINSTANCE result(std::intptr_t value)
{
    return reinterpret_cast<HINSTANCE>(value);
}

std::intptr_t errorOf(int error)
{
    switch (error) {
    case ENOENT:
        return SE_ERR_FNF;
    case ENOTDIR:
        return SE_ERR_PNF;
    case EACCES:
    case EPERM:
        return SE_ERR_ACCESSDENIED;
    default:
        return SE_ERR_OOM;
    }
}

std::string programPath(const char* file)
{
    std::string path(file);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    const char* exe = ".exe";
    if (path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, exe) == 0 &&
        ::access(path.c_str(), F_OK) != 0)
        path.resize(path.size() - 4);
    return path;
}

} // namespace

HINSTANCE ShellExecute(void* /*owner*/, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                       LPCSTR directory, int showCommand)
{
    if (operation && *operation && strcasecmp(operation, "open") != 0)
        return result(SE_ERR_NOASSOC);
    if (!file || !*file)
        return result(SE_ERR_FNF);

    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::string path = programPath(file);
    std::vector<std::string> words{path};
    std::istringstream split(parameters ? parameters : "");
    for (std::string word; split >> word;)
        words.push_back(word);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string show = "XN_SHOW_COMMAND=" + std::to_string(showCommand);
    std::vector<char*> envp{show.data()};
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "XN_SHOW_COMMAND=", 16) != 0)
            envp.push_back(*e);
    }
    envp.push_back(nullptr);
    std::string folder = directory && *directory ? directory : "";
    bool hidden = showCommand == SW_HIDE;

    // The child reports a failed exec through the pipe; a successful one closes it unwritten.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return result(SE_ERR_OOM);
    pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return result(SE_ERR_OOM);
    }
    if (child == 0) {
        // A second fork leaves the program to init, so the caller never has to reap it.
        ::setsid();
        pid_t program = ::fork();
        if (program != 0) {
            int error = ENOMEM;
            if (program < 0 && ::write(report[1], &error, sizeof error) < 0)
                ::_exit(126);
            ::_exit(0);
        }
        // A caller may block signals while it works (the spooler blocks its stop signals);
        // the program it starts takes them as any program does.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (hidden) {
            int null = ::open("/dev/null", O_RDONLY);
            if (null >= 0)
                ::dup2(null, 0);
        }
        int error = 0;
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            error = errno;
        else {
            ::execve(argv[0], argv.data(), envp.data());
            error = errno;
        }
        ssize_t ignored = ::write(report[1], &error, sizeof error);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof error))
        return result(errorOf(error));
    return result(42);
}
