/*
 * Tests how ThinBinding parses binding texts and probes a server for its locale, DCE binding and
 * interface version, and how ThinClient fails to connect and gathers a response. ProbeServer is an
 * LpdTestPeer that keeps the first bytes of each request and answers by the request's code. Its
 * codes() reports the peer's failures and returns the codes in the order they were asked. The
 * tests compare those codes to count how many probes each ThinBinding call made. Bindings made by
 * ProbeServer::binding() point at the peer's port and start active.
 */
#include "ThinBinding.h"

#include "ClosedPort.h"
#include "FaultHooks.h"
#include "LpdTestPeer.h"
#include "ThinClient.h"
#include "ThinLocale.h"
#include "WinSock.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

// Checked at compile time, so a copy of a ThinClient cannot compile.
static_assert(!std::is_copy_constructible_v<ThinClient> && !std::is_copy_assignable_v<ThinClient>,
              "a ThinClient owns its socket");

// A server that answers probes: each connection's request code is recorded and answered with
// the output text given for it (no answer: the connection is closed at once).
struct ProbeServer {
    explicit ProbeServer(std::map<int, std::string> answers, int connections = 4)
        : peer(
              [this, answers](LpdTestPeer& p, int) {
                  LPDProtocol& s = p.protocol();
                  int command = 0;
                  char* text = nullptr;
                  if (s.receiveLPDCommand(command) != 0 || s.receiveControlFile(text) != 0)
                      return p.fail("no request");
                  // Keeps only the first five bytes; codes() expects exactly "zC", the code, '\n'
                  // and '\0'.
                  requests.emplace_back(text, 5);
                  // The third byte is the probe code: the tests see 25 from isActive/isMyLocale,
                  // 28 from getDceBinding and 29 from getInterfaceVersion.
                  const int code = text[2];
                  delete[] text;
                  if (s.receiveAck() != 0)
                      return p.fail("no end of request");
                  const auto answer = answers.find(code);
                  if (answer != answers.end())
                      s.sendWriteOut(static_cast<long>(answer->second.size()),
                                     answer->second.data());
              },
              connections)
    {
    }
    // The last argument 1 makes an active "FSTA" binding; 0 gives an inactive "FSTI" one that
    // never probes.
    ThinBinding binding() { return ThinBinding(Str("127.0.0.1"), peer.port(), 1); }
    // The request codes asked, in order.
    std::vector<int> codes()
    {
        // The peer's failures are reported before the recorded requests are checked.
        for (const std::string& failure : peer.finish())
            ADD_FAILURE() << failure;
        std::vector<int> result;
        for (const std::string& request : requests) {
            EXPECT_EQ(request.substr(0, 2), "zC");
            // Everything after the code must be "\n\0", so a longer request fails here.
            EXPECT_EQ(request.substr(3), std::string("\n") + '\0');
            result.push_back(request[2]);
        }
        return result;
    }

    // Declared before peer, so it is destroyed after it; the peer's handler writes here through
    // this.
    std::vector<std::string> requests;
    LpdTestPeer peer;
};

TEST(ThinBinding, ParsesBindingTexts)
{
    struct Row {
        const char* text;
        const char* type;
        const char* address;
        const char* host;
        const char* port;
    };
    // The host is the text up to the first colon and the port is the text after the last:
    // "FSTIa:b:7" gives host "a" and port "7". An unknown or lower-case prefix gives type "Qzul"
    // and nothing else. DCE texts and texts with no colon give no host or port.
    const Row rows[] = {
        {"FSTAmyhost:6874", "FSTA", "myhost:6874", "myhost", "6874"},
        {"FSTIa:b:7", "FSTI", "a:b:7", "a", "7"},
        {"xFSTAmyhost:6874", "Qzul", "", "", ""},
        {"DCEA/.:/cell:1", "DCEA", "/.:/cell:1", "", ""},
        {"DCEI", "DCEI", "", "", ""},
        {"FSTAnoport", "FSTA", "noport", "", ""},
        {"fsta:1", "Qzul", "", "", ""},
        {"", "Qzul", "", "", ""},
    };
    for (const Row& row : rows) {
        ThinBinding binding{Str(row.text)};
        EXPECT_TRUE(binding.getType() == row.type) << row.text;
        EXPECT_TRUE(binding.getBinding() == row.address) << row.text;
        EXPECT_TRUE(binding.getHost() == row.host) << row.text;
        EXPECT_TRUE(binding.getPort() == row.port) << row.text;
    }
    // A default binding has the same type as an unparsable text.
    EXPECT_TRUE(ThinBinding().getType() == "Qzul");
    EXPECT_TRUE(ThinBinding(Str("h"), 6874, 1).toString() == "FSTAh:6874");
    EXPECT_TRUE(Str(ThinBinding(Str("h"), Str("p"), 0)) == "FSTIh:p");
    EXPECT_EQ(ThinBinding().getInterfaceVersion(), -1);
    // A default binding takes the locale of a fresh ThinLocale.
    EXPECT_EQ(ThinBinding().getLocale(), ThinLocale().getLocale());
}

TEST(ThinBinding, ProbeLearnsTheServerLocaleOnce)
{
    const std::string mine = std::to_string(ThinLocale().getLocale());
    ProbeServer server({{25, mine}});
    ThinBinding binding = server.binding();
    const ThinBinding unprobed = server.binding();
    // The first isActive(0) probes and learns the locale. The second call and isMyLocale ask
    // nothing; isActive(1) probes again, giving two 25s.
    EXPECT_EQ(binding.isActive(0), 1);
    EXPECT_EQ(binding.isActive(0), 1);
    EXPECT_EQ(binding.isMyLocale(), 1);
    EXPECT_EQ(binding.isActive(1), 1);
    // Probing does not change what equality compares.
    EXPECT_TRUE(binding == unprobed);
    EXPECT_EQ(server.codes(), (std::vector<int>{25, 25}));
}

TEST(ThinBinding, AnswerWithoutNumberKeepsAsking)
{
    ProbeServer server({{25, "no number"}});
    ThinBinding binding = server.binding();
    // An answer with no number teaches nothing, so each of the three calls probes again.
    EXPECT_EQ(binding.isActive(0), 1);
    EXPECT_EQ(binding.isActive(0), 1);
    EXPECT_EQ(binding.isMyLocale(), 0);
    EXPECT_EQ(server.codes(), (std::vector<int>{25, 25, 25}));
}

TEST(ThinBinding, OtherLocaleIsNotMine)
{
    ProbeServer server({{25, std::to_string(ThinLocale().getLocale() + 1)}});
    ThinBinding binding = server.binding();
    EXPECT_EQ(binding.isMyLocale(), 0);
    EXPECT_TRUE(binding.getType() == "FSTA");
    server.codes();
}

TEST(ThinBinding, FailedProbeMakesTheBindingInactive)
{
    const int port = closedPort();
    ThinBinding tcp(Str("127.0.0.1"), port, 1);
    // A failed probe turns an active type into its inactive one: FSTA to FSTI, and DCEA to DCEI.
    EXPECT_EQ(tcp.isActive(0), 0);
    EXPECT_TRUE(tcp.getType() == "FSTI");
    EXPECT_TRUE(tcp.getDceBinding().isEmpty());

    ThinBinding dce(Str("DCEA/.:/cell"));
    EXPECT_EQ(dce.isActive(0), 0);
    EXPECT_TRUE(dce.getType() == "DCEI");

    // A server that takes the request and never answers with output.
    ProbeServer silent({});
    ThinBinding quiet = silent.binding();
    EXPECT_EQ(quiet.isActive(0), 0);
    EXPECT_TRUE(quiet.getType() == "FSTI");
    // Inactive bindings never probe again.
    EXPECT_EQ(quiet.isActive(1), 0);
    // Built inactive, a binding does not probe even when isActive(1) is called, so the server sees
    // only one 25.
    EXPECT_EQ(ThinBinding(Str("127.0.0.1"), silent.peer.port(), 0).isActive(1), 0);
    EXPECT_EQ(silent.codes(), (std::vector<int>{25}));
}

TEST(ThinBinding, DceBindingIsAskedOnce)
{
    // The padded answer to 28 comes back trimmed. Two calls give 25, 28, 25: the DCE binding is
    // asked once and the 25 probe is repeated.
    ProbeServer server({{25, "3"}, {28, "  /.:/cell/server  "}}, 8);
    ThinBinding binding = server.binding();
    EXPECT_TRUE(binding.getDceBinding() == "/.:/cell/server");
    EXPECT_TRUE(binding.getDceBinding() == "/.:/cell/server");
    EXPECT_EQ(server.codes(), (std::vector<int>{25, 28, 25}));

    // An unanswered 28 is not asked again either.
    ProbeServer none({{25, "3"}}, 8);
    ThinBinding without = none.binding();
    EXPECT_TRUE(without.getDceBinding().isEmpty());
    EXPECT_TRUE(without.getDceBinding().isEmpty());
    EXPECT_EQ(none.codes(), (std::vector<int>{25, 28, 25}));
}

TEST(ThinBinding, InterfaceVersionIsAskedUntilAnswered)
{
    ProbeServer failing({});
    ThinBinding binding = failing.binding();
    // With no answer the result stays -1 and each call asks again.
    EXPECT_EQ(binding.getInterfaceVersion(), -1);
    EXPECT_EQ(binding.getInterfaceVersion(), -1);
    EXPECT_EQ(failing.codes(), (std::vector<int>{29, 29}));

    // " 12 " is read as 12; once answered, the version is not asked again.
    ProbeServer answering({{29, " 12 "}});
    binding = answering.binding();
    EXPECT_EQ(binding.getInterfaceVersion(), 12);
    EXPECT_EQ(binding.getInterfaceVersion(), 12);
    EXPECT_EQ(answering.codes(), (std::vector<int>{29}));
}

TEST(ThinBinding, IsLocalComparesAddresses)
{
    char name[256];
    ASSERT_EQ(winsock::gethostname(name, sizeof name), 0);
    // This machine's own name resolves to a local address.
    EXPECT_EQ(ThinBinding(Str(name), 6874, 1).isLocal(), 1) << name;
    // A reserved documentation address, not this machine.
    EXPECT_EQ(ThinBinding(Str("192.0.2.1"), 6874, 1).isLocal(), 0);
    EXPECT_EQ(ThinBinding(Str("no-such-host.invalid"), 6874, 1).isLocal(), 0);
    EXPECT_EQ(ThinBinding(Str("DCEAcell")).isLocal(), 0);
}

TEST(ThinClient, ConnectionFailures)
{
    struct Row {
        const char* what;
        ThinBinding binding;
        int rc;
    };
    const Row rows[] = {
        {"inactive", ThinBinding(Str("127.0.0.1"), 6874, 0), 452},
        {"not a server", ThinBinding(Str("DCEAcell")), 452},
        {"unknown host", ThinBinding(Str("no-such-host.invalid"), 6874, 1), 450},
        {"port text not a number", ThinBinding(Str("FSTA127.0.0.1:none")), 452},
        {"nobody listening", ThinBinding(Str("127.0.0.1"), closedPort(), 1), 452},
    };
    for (const Row& row : rows) {
        // rc starts at -1 so that a constructor that sets nothing shows up as a failure.
        ThinBinding binding = row.binding;
        int rc = -1;
        ThinClient client(rc, binding);
        // Only an unknown host gives 450; every other failure here gives 452.
        EXPECT_EQ(rc, row.rc) << row.what;
        char request[5] = {'z', 'C', 25, '\n', '\0'};
        // A client that failed to connect refuses every later send with 452 and every wait with
        // -1.
        EXPECT_EQ(client.sendCommand(request, 5), 452) << row.what;
        Str out, error;
        EXPECT_EQ(client.waitForResponse(out, error), -1) << row.what;
    }
    // Makes the next socket creation fail, so the constructor reports 314.
    PlatformFailNext("winsock.socket", WSAEMFILE);
    ThinBinding binding(Str("127.0.0.1"), 6874, 1);
    int rc = -1;
    ThinClient noSocket(rc, binding);
    EXPECT_EQ(rc, 314);
}

TEST(ThinClient, GetResponseGathersTextsUntilTheEnd)
{
    LpdTestPeer peer([](LpdTestPeer& p, int) {
        LPDProtocol& s = p.protocol();
        if (!p.receiveRequest())
            return;
        if (s.sendWriteOut(1, "a") != 0 || s.sendWriteError(1, "b") != 0 ||
            s.sendWriteOut(1, "c") != 0 || s.sendReadFile("x", READ_FILE) != 0)
            return p.fail("messages");
    });
    ThinBinding binding(Str("127.0.0.1"), peer.port(), 1);
    int rc = -1;
    ThinClient client(rc, binding);
    ASSERT_EQ(rc, 0);
    char request[5] = {'z', 'C', 25, '\n', '\0'};
    ASSERT_EQ(client.sendCommand(request, 5), 0);
    Str out, error;
    // A file request is not served: the loop ends there, keeping what came before.
    EXPECT_EQ(client.getResponse(out, error), 1);
    // Output texts are joined in arrival order; the error text in between goes only to error.
    EXPECT_TRUE(out == "ac");
    EXPECT_TRUE(error == "b");
    for (const std::string& failure : peer.finish())
        ADD_FAILURE() << failure;
}

} // namespace
