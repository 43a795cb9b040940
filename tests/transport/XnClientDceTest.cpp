#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SimulatorProcess.h"
#include "Str.h"
#include "ThinBinding.h"
#include "XnClient.h"

namespace
{

const char dceBinding[] = "ncacn_ip_tcp:lumaset[2001]";

int countLines(const std::vector<std::string>& log, const std::string& part)
{
    int n = 0;
    for (const std::string& line : log)
        n += line.find(part) != std::string::npos;
    return n;
}

// With the DCE glue library present, a connection to a server on another machine carries an
// impersonation context for the server's DCE binding; one on this machine does not.
TEST(XnClientDce, ARemoteServerGivesAnImpersonationContext)
{
    // 127.0.0.2 is a loopback address that is not this machine's name.
    SimulatorProcess remote({"--address", "127.0.0.2", "--dce-binding", dceBinding});
    if (!remote.start())
        GTEST_SKIP() << "no second loopback address here";
    ThinBinding binding{Str(remote.binding("127.0.0.2").c_str())};
    int rc = -1;
    Str message;
    XnClient client(rc, message, &binding, nullptr, nullptr, nullptr);
    ASSERT_EQ(rc, 0) << message.ptr();
    EXPECT_EQ(client.isLocalServer(), 0);
    Str context;
    client.GetImportableContext(context);
    EXPECT_EQ(std::string(context.ptr()), std::string("impersonation:") + dceBinding);
    // The binding was asked on probes of its own: alive first, then the DCE binding.
    remote.waitForLog("closed 3");
    auto log = remote.log();
    EXPECT_EQ(countLines(log, "command=25"), 1);
    EXPECT_EQ(countLines(log, "command=28"), 1);
}

// A server on this machine is not asked for its DCE binding; the caller's identity still comes
// from the glue library.
TEST(XnClientDce, ALocalServerGetsNoContextButTheIdentityServes)
{
    SimulatorProcess local({"--dce-binding", dceBinding});
    ASSERT_TRUE(local.start());
    ThinBinding binding{Str(local.binding().c_str())};
    int rc = -1;
    Str message;
    XnClient client(rc, message, &binding, nullptr, nullptr, nullptr);
    ASSERT_EQ(rc, 0) << message.ptr();
    EXPECT_EQ(client.isLocalServer(), 1);
    Str context = "stale";
    client.GetImportableContext(context);
    EXPECT_TRUE(context.isEmpty());
    EXPECT_EQ(countLines(local.log(), "command=28"), 0);

    Str identity = "stale";
    unsetenv("XNWINDCE_DCE_ID");
    client.GetDceId(identity);
    EXPECT_TRUE(identity.isEmpty());
    setenv("XNWINDCE_DCE_ID", "/.../lumaset/alice", 1);
    client.GetDceId(identity);
    unsetenv("XNWINDCE_DCE_ID");
    EXPECT_STREQ(identity.ptr(), "/.../lumaset/alice");
    EXPECT_EQ(XnClient::dcedllexists, 1);
}

} // namespace
