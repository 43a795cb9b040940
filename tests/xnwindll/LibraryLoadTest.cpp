#include <dlfcn.h>
#include <gtest/gtest.h>

// The client library must be loadable by name the way its outside users (a Java VM, a print
// host) load it, with its dependencies found next to it.
TEST(LibraryLoad, BothBuildsOpenByName)
{
    for (const char* name : {XN_BINARY_DIR "/libxnclntif.so", XN_BINARY_DIR "/libluzeph.so"}) {
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << name << ": " << dlerror();
        EXPECT_EQ(dlclose(handle), 0);
    }
}
