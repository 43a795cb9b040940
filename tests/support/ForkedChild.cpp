#include "ForkedChild.h"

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
