#include "ForkedChild.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

pid_t forkChild()
{
    std::fflush(nullptr);
    return fork();
}

void endChild(int code)
{
#ifdef XN_SANITIZED
    // The leak check at exit would take what the parent's other threads hold for lost.
    _exit(code);
#else
    std::exit(code);
#endif
}

int inChild(const std::function<int()>& body)
{
    const pid_t child = forkChild();
    if (child == 0)
        endChild(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
