// Stands for a process that links the platform library without being a program of the system (a
// Java VM, a print host): it reports what the process holds once the library has loaded, then
// ends by an unrelated std::terminate after a failed allocation was handled.
//
//   xnhostprobe [--program]
//   --program  starts as every program of the system does (startProcess) before it reports
//
// Standard output, one line each: "descriptor 0: closed|open", "SIGXFSZ: ..." and "SIGPIPE: ..."
// (default, ignored or caught), "new handler: none|set". Then an allocation fails as operator
// new sees it (the new handler in place, if any, is called and a std::bad_alloc is caught) and a
// joinable std::thread is destroyed: the process must end as any process ends on std::terminate.
#include "../../platform/ProcessStart.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace
{

const char* disposition(int signal)
{
    struct sigaction now = {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler == SIG_DFL ? "default" : now.sa_handler == SIG_IGN ? "ignored" : "caught";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "--program") != 0)) {
        std::fprintf(stderr, "usage: xnhostprobe [--program]\n");
        return 2;
    }
    if (argc == 2)
        startProcess();
    std::printf("descriptor 0: %s\n", fcntl(0, F_GETFD) == -1 ? "closed" : "open");
    std::printf("SIGXFSZ: %s\nSIGPIPE: %s\n", disposition(SIGXFSZ), disposition(SIGPIPE));
    std::printf("new handler: %s\n", std::get_new_handler() ? "set" : "none");
    std::fflush(stdout);

    try {
        if (const std::new_handler handler = std::get_new_handler())
            handler();
        throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
    }
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::thread joinable([] {});
    return 0; // the thread's destructor ends the process first
}
