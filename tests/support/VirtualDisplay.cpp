/*
 * Forks Xvfb with -displayfd 3 on the write end of a pipe and reads the display number it writes
 * there. The wait goes on while a line feed has not come, for up to 60 one-second polls that see
 * nothing. The constructor sets either the name or a reason, and the destructor sends SIGTERM to
 * the child and reaps it.
 */
#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

VirtualDisplay::VirtualDisplay()
{
    int named[2];
    if (pipe2(named, O_CLOEXEC) != 0) {
        reason = "no pipe for Xvfb";
        return;
    }
    server = fork();
    if (server == 0) {
        // Xvfb must inherit descriptor 3 across exec: dup2 onto 3 gives a copy without
        // close-on-exec, but when the pipe end already is 3, dup2 would do nothing and leave
        // O_CLOEXEC set, so the flag is cleared instead.
        if (named[1] == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(named[1], 3);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "800x600x24",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, only the child's copy keeps the pipe open, so read sees
    // end of file once Xvfb exits or exec fails.
    close(named[1]);
    // The number and a line feed, once it listens; only an end of the pipe without them
    // (a server that could not start) ends the wait early.
    std::string text;
    pollfd ready{named[0], POLLIN, 0};
    // A failed fork leaves server at -1 and skips the wait entirely.
    for (int waits = 0; server > 0 && waits < 60 && text.find('\n') == std::string::npos;) {
        const int n = poll(&ready, 1, 1000);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            ++waits;
            continue;
        }
        char buffer[32];
        const ssize_t got = read(named[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(named[0]);
    const size_t end = text.find('\n');
    // end > 0 rejects a line feed with no number before it.
    if (end != std::string::npos && end > 0)
        display = ":" + text.substr(0, end);
    else
        reason = server < 0 ? "Xvfb could not be started"
                            : "Xvfb (package xvfb) named no display: \"" + text + "\"";
}

VirtualDisplay::~VirtualDisplay()
{
    // Covers a failed fork; the forked child never gets here because it either execs or calls
    // _exit.
    if (server <= 0)
        return;
    kill(server, SIGTERM);
    while (waitpid(server, nullptr, 0) < 0 && errno == EINTR) {
    }
}
