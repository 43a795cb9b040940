// Loads one shared library by name and unloads it again, the way an outside host (a Java VM, a
// print host) would: the process links nothing of the system itself. Exit 0 on success.
//
//   xnload [-s] library [function]
//   -s        the platform's Windows Sockets start fails once, so the library's start at load
//             fails (the platform layer beside the library is loaded first to arrange it)
//   function  an `int function()` of the library, called once loaded; its result is printed
#include "../../platform/FaultHooks.h"
#include "../../platform/WinSock.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

int usage()
{
    std::fprintf(stderr, "usage: xnload [-s] library [function]\n");
    return 2;
}

bool failSocketsStart(const std::string& library)
{
    const size_t slash = library.rfind('/');
    const std::string platform =
        (slash == std::string::npos ? "" : library.substr(0, slash + 1)) + "libxnplatform.so";
    void* handle = dlopen(platform.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Only the type is taken from the header: nothing of the layer is linked.
    auto failNext = reinterpret_cast<decltype(&PlatformFailNext)>(
        handle ? dlsym(handle, "PlatformFailNext") : nullptr);
    if (!failNext) {
        std::fprintf(stderr, "xnload: %s\n", dlerror());
        return false;
    }
    failNext("winsock.startup", WSASYSNOTREADY, 1, nullptr);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int next = 1;
    const bool failStart = next < argc && std::strcmp(argv[next], "-s") == 0;
    if (failStart)
        ++next;
    if (argc - next != 1 && argc - next != 2)
        return usage();
    const char* library = argv[next];
    const char* function = argc - next == 2 ? argv[next + 1] : nullptr;
    if (failStart && !failSocketsStart(library))
        return 1;
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "xnload: %s\n", dlerror());
        return 1;
    }
    if (function) {
        auto call = reinterpret_cast<int (*)()>(dlsym(handle, function));
        if (!call) {
            std::fprintf(stderr, "xnload: %s\n", dlerror());
            return 1;
        }
        std::printf("%d\n", call());
        std::fflush(stdout);
    }
    return dlclose(handle) == 0 ? 0 : 1;
}
