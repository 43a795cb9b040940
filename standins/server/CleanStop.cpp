/*
 * Blocks SIGTERM and SIGINT in the caller and starts a detached thread that waits for either, then
 * ends the process with exit(0).
 */
#include "CleanStop.h"

#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <thread>

void endCleanlyOnStop()
{
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::thread([stops] {
        int received = 0;
        sigwait(&stops, &received);
        std::exit(0);
    }).detach();
}
