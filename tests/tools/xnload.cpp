// Loads one shared library by name and unloads it again, the way an outside host (a Java VM, a
// print host) would: the process links nothing of the system itself. Exit 0 on success.
#include <dlfcn.h>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: xnload library\n");
        return 2;
    }
    void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "xnload: %s\n", dlerror());
        return 1;
    }
    return dlclose(handle) == 0 ? 0 : 1;
}
