#include <gtest/gtest.h>

#include <cstring>

#include "TestProcessGuard.h"

int main(int argc, char** argv)
{
    // A death test's child runs one statement of a test that is already guarded.
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        deathTestChild |= std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0;
    if (!deathTestChild)
        runTestsGuarded();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
