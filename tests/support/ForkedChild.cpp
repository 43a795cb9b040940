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
    std::exit(code);
}
