/*
 * Tests a host lookup cache. A successful lookup of a name is kept and answers later lookups even
 * when the name service then fails. A failed lookup is not kept, so a retry reaches the service
 * again. Concurrent lookups of one name return the same entry.
 */
#include "HostNameCache.h"

#include "FaultHooks.h"
#include "WinSock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{

class HostNameCacheTest : public ::testing::Test
{
protected:
    // Clears any fault armed by PlatformFailNext, so a fault a test did not use up cannot fail the
    // first lookup of a later test.
    void TearDown() override { PlatformClearFailures(); }
};

TEST_F(HostNameCacheTest, ANameIsResolvedOnce)
{
    HostEntry first;
    ASSERT_EQ(gethostbyname_R("localhost", first), 0);
    EXPECT_EQ(first.length, 4);
    EXPECT_EQ(std::memcmp(first.address, "\x7f\x00\x00\x01", 4), 0);
    EXPECT_FALSE(first.name.isEmpty());

    // The name service is gone now; the cache still answers.
    PlatformFailNext("winsock.lookup", WSANO_RECOVERY, -1);
    HostEntry second;
    ASSERT_EQ(gethostbyname_R("localhost", second), 0);
    EXPECT_TRUE(second.name == first.name);
    EXPECT_EQ(std::memcmp(second.address, first.address, 4), 0);
    // Freeing leaves the entry empty, with no name and a zero length.
    freehostbyname_R(second);
    EXPECT_TRUE(second.name.isEmpty());
    EXPECT_EQ(second.length, 0);
}

TEST_F(HostNameCacheTest, FailuresAreNotKept)
{
    char name[256];
    // Uses the machine's own name, so the lookup succeeds once no fault is injected.
    ASSERT_EQ(winsock::gethostname(name, sizeof name), 0);
    HostEntry entry;
    PlatformFailNext("winsock.lookup", WSATRY_AGAIN, -1);
    // The injected WSATRY_AGAIN fails this lookup; the success right after it shows that the
    // failure was not stored for the name.
    EXPECT_EQ(gethostbyname_R(name, entry), -1);
    PlatformClearFailures();
    EXPECT_EQ(gethostbyname_R(name, entry), 0);
    EXPECT_EQ(gethostbyname_R("no-such-host.invalid", entry), -1);
}

// An address without a name to map back to still gives the forward entry.
TEST_F(HostNameCacheTest, ForwardEntryServesWhenTheReverseFails)
{
    HostEntry entry;
    ASSERT_EQ(gethostbyname_R("127.0.0.2", entry), 0);
    EXPECT_FALSE(entry.name.isEmpty());
    EXPECT_EQ(std::memcmp(entry.address, "\x7f\x00\x00\x02", 4), 0);
}

TEST_F(HostNameCacheTest, ConcurrentLookUpsAgree)
{
    std::vector<std::thread> threads;
    std::vector<int> results(8, -1);
    std::vector<HostEntry> entries(8);
    // Eight threads resolve the same name at once. Each must return 0 and the same name as thread
    // 0.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { results[i] = gethostbyname_R("localhost", entries[i]); });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(results[i], 0);
        EXPECT_TRUE(entries[i].name == entries[0].name);
    }
}

} // namespace
