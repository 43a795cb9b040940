#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "CTrace.h"
#include "TestProcessGuard.h"

namespace
{

// The environment CTest gives every test (the error logs, the registry and what Qt remembers
// kept in the build tree), set here as well for a test binary started by hand: no run of a test
// writes the user's own state.
const char* const suiteEnvironment[] = {
#include "TestEnvironment.inc"
};

void setSuiteEnvironment()
{
    for (const char* entry : suiteEnvironment) {
        const char* equals = std::strchr(entry, '=');
        if (equals)
            setenv(std::string(entry, equals).c_str(), equals + 1, 1);
    }
    // The library found its log folder as it loaded, before these: it looks again.
    CTrace process;
}

} // namespace

int main(int argc, char** argv)
{
    // A death test's child runs one statement of a test that is already guarded, in the
    // environment its test set up.
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        deathTestChild |= std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0;
    if (!deathTestChild) {
        setSuiteEnvironment();
        runTestsGuarded();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
