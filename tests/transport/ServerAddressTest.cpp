/*
 * Tests how ServerAddress finds the server's host and port. It can split them out of a binding,
 * read them from XNHOST and XN_SOCKET, fall back to the registry file, and build the binding used
 * on a command line. The fixture points XN_REGISTRY at a file whose Host Name is "registered" and
 * unsets both variables, so each test starts from the registry alone.
 */
#include "ServerAddress.h"

#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class ServerAddressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // "registered" is the host the tests expect whenever XNHOST is unset or empty.
        ws.write("registry", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvel\\Lumaset Manager\\"
                             "Configuration]\n\"Host Name\"=\"registered\"\n");
        ws.setEnv("XN_REGISTRY", ws.path("registry").c_str());
        ws.setEnv("XNHOST", nullptr);
        ws.setEnv("XN_SOCKET", nullptr);
    }
    TempWorkspace ws;
};

TEST_F(ServerAddressTest, OnlyTcpBindingsNameHostAndPort)
{
    // Only bindings starting FSTA or FSTI are split at the colon into host and port and return
    // true. DCEA and unknown text return false and leave both outputs at "kept", as does a null
    // binding.
    const struct {
        const char* binding;
        bool named;
        const char* host;
        const char* port;
    } rows[] = {
        {"FSTAh1:7000", true, "h1", "7000"},
        {"FSTIh2:1", true, "h2", "1"},
        {"DCEAh3:7000", false, "kept", "kept"},
        {"nothing", false, "kept", "kept"},
    };
    for (const auto& row : rows) {
        ThinBinding binding{Str(row.binding)};
        Str host("kept"), port("kept");
        EXPECT_EQ(ServerAddress::ofBinding(&binding, host, port), row.named) << row.binding;
        EXPECT_EQ(std::string(host.ptr()), row.host) << row.binding;
        EXPECT_EQ(std::string(port.ptr()), row.port) << row.binding;
    }
    Str host("kept"), port("kept");
    EXPECT_FALSE(ServerAddress::ofBinding(nullptr, host, port));
}

TEST_F(ServerAddressTest, EnvironmentBeforeRegistry)
{
    EXPECT_EQ(std::string(ServerAddress::configuredHost().ptr()), "registered");
    EXPECT_FALSE(ServerAddress::hostInEnvironment());
    // An empty XNHOST still counts as present in the environment, yet the host still comes from
    // the registry.
    ws.setEnv("XNHOST", "");
    EXPECT_EQ(std::string(ServerAddress::configuredHost().ptr()), "registered");
    EXPECT_TRUE(ServerAddress::hostInEnvironment());
    ws.setEnv("XNHOST", "fromenv");
    EXPECT_EQ(std::string(ServerAddress::configuredHost().ptr()), "fromenv");

    // With XN_SOCKET unset, the port is an empty string.
    EXPECT_EQ(std::string(ServerAddress::environmentPort().ptr()), "");
    ws.setEnv("XN_SOCKET", "7001");
    EXPECT_EQ(std::string(ServerAddress::environmentPort().ptr()), "7001");
}

TEST_F(ServerAddressTest, CommandLineBinding)
{
    // With both variables unset the binding takes the default port 6874. A port that is not a
    // number becomes 0, and empty values give an empty host and port 0 rather than the defaults.
    const struct {
        const char* host;
        const char* port;
        const char* binding;
    } rows[] = {
        {nullptr, nullptr, "FSTA:6874"},
        {"h", "7001", "FSTAh:7001"},
        {"h", "x", "FSTAh:0"},
        {"", "", "FSTA:0"},
    };
    for (const auto& row : rows) {
        ws.setEnv("XNHOST", row.host);
        ws.setEnv("XN_SOCKET", row.port);
        EXPECT_EQ(std::string(ServerAddress::commandLineBinding().toString().ptr()), row.binding)
            << (row.host ? row.host : "unset") << " " << (row.port ? row.port : "unset");
    }
}

} // namespace
