/*
 * Tests GetUserNameA and GetComputerNameA against the effective user's password entry and the host
 * name, including their size rules on short buffers and failures injected through the fault hooks.
 */
#include "Identity.h"

#include "FaultHooks.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

TEST(IdentityTest, UserNameIsTheEffectiveUser)
{
    char buf[257];
    DWORD size = sizeof buf;
    ASSERT_TRUE(GetUserNameA(buf, &size));
    struct passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_STREQ(buf, pw->pw_name);
    // The user name size counts the terminating nul, unlike the computer name size below.
    EXPECT_EQ(size, std::strlen(buf) + 1);

    DWORD small = 1;
    EXPECT_FALSE(GetUserNameA(buf, &small));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // On failure the size is set to what is needed, the same value that success reported.
    EXPECT_EQ(small, size);
}

TEST(IdentityTest, ComputerNameIsTheHostNameBeforeItsFirstDot)
{
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    std::string expected = std::string(host).substr(0, std::string(host).find('.'));
    char buf[256];
    DWORD size = sizeof buf;
    ASSERT_TRUE(GetComputerNameA(buf, &size));
    EXPECT_EQ(std::string(buf), expected);
    EXPECT_EQ(size, expected.size());

    DWORD small = 0;
    EXPECT_FALSE(GetComputerNameA(buf, &small));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    // On overflow the needed size counts the terminator, so it is one more than the size reported
    // on success.
    EXPECT_EQ(small, expected.size() + 1);
}

TEST(IdentityTest, FailuresCanBeInjected)
{
    PlatformFailNext("identity.user", ERROR_ACCESS_DENIED);
    PlatformFailNext("identity.computer", ERROR_ACCESS_DENIED);
    char buf[64];
    DWORD size = sizeof buf;
    EXPECT_FALSE(GetUserNameA(buf, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(GetComputerNameA(buf, &size));
    // The injected failures are cleared so that later tests see the real calls.
    PlatformClearFailures();
}

} // namespace
