// The "spoolss.dll" stand-in loaded by name: its two calls change nothing and are recorded.
#include "Library.h"
#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(SpoolssTest, SecurityContextCallsAreRecorded)
{
    TempWorkspace ws;
    ws.setEnv("XN_SPOOLSS_LOG", ws.path("calls").c_str());
    HMODULE spoolss = LoadLibrary("spoolss.dll");
    ASSERT_NE(spoolss, nullptr);
    auto revert = reinterpret_cast<HANDLE (*)()>(GetProcAddress(spoolss, "RevertToPrinterSelf"));
    auto impersonate =
        reinterpret_cast<BOOL (*)(HANDLE)>(GetProcAddress(spoolss, "ImpersonatePrinterClient"));
    ASSERT_TRUE(revert && impersonate);
    // The token from RevertToPrinterSelf goes back into ImpersonatePrinterClient; the expected log
    // marks a call with a token with "client" and records the null call by name alone.
    HANDLE token = revert();
    EXPECT_NE(token, nullptr);
    EXPECT_TRUE(impersonate(token));
    EXPECT_TRUE(impersonate(nullptr));
    EXPECT_EQ(ws.lines("calls"),
              (std::vector<std::string>{"RevertToPrinterSelf", "ImpersonatePrinterClient client",
                                        "ImpersonatePrinterClient"}));
    EXPECT_TRUE(FreeLibrary(spoolss));
}

} // namespace
