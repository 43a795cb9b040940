#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FaultHooks.h"
#include "LastError.h"
#include "Library.h"
#include "SimulatorProcess.h"
#include "Str.h"
#include "ThinBinding.h"
#include "XnClient.h"

namespace
{

// Without the DCE glue library connections go on without a context, and the process stops
// looking for the library after the first miss. (Its own binary: the miss is per process.)
TEST(XnClientWithoutDce, TheMissingGlueLibraryIsTriedOncePerProcess)
{
    PlatformFailNext("library.load", ERROR_MOD_NOT_FOUND, -1, "xnwindce.dll");
    SimulatorProcess remote({"--address", "127.0.0.2", "--dce-binding", "ncacn_ip_tcp:x[1]"});
    bool twoAddresses = remote.start();
    SimulatorProcess local;
    ASSERT_TRUE(local.start());
    std::string targets[] = {local.binding(), twoAddresses ? remote.binding("127.0.0.2") : "",
                             local.binding()};
    for (const std::string& target : targets) {
        if (target.empty())
            continue;
        ThinBinding binding{Str(target.c_str())};
        int rc = -1;
        Str message;
        XnClient client(rc, message, &binding, nullptr, nullptr, nullptr);
        ASSERT_EQ(rc, 0) << message.ptr();
        Str context = "stale", identity = "stale";
        client.GetImportableContext(context);
        client.GetDceId(identity);
        EXPECT_TRUE(context.isEmpty()) << target;
        EXPECT_TRUE(identity.isEmpty()) << target;
    }
    EXPECT_EQ(PlatformFailures("library.load"), 1);
    EXPECT_EQ(XnClient::dcedllexists, 0);
    // No probes reached the remote server: nothing asked for its DCE binding.
    for (const std::string& line : remote.log())
        EXPECT_EQ(line.find("request"), std::string::npos) << line;
    PlatformClearFailures();
}

} // namespace
