/*
 * Tests a sockets layer that uses Windows names and error numbers over the system's sockets. It
 * covers startup counting, errors through WSAGetLastError, a one-socket select with a timeout that
 * a stop request can end, and host and service lookups. The fixture starts the layer before each
 * test, then clears injected failures and cleans up afterwards, so a test that stops early does
 * not leave a hook armed. The helpers give a loopback listener on a system-chosen port and a
 * connected client/server pair.
 */
#include "WinSock.h"

#include "FaultHooks.h"
#include "Threads.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Starts the layer for one test and gives a loopback listener on a free port.
class WinSockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WSADATA data{};
        // MAKEWORD(1, 1) asks for version 1.1, and 0 means success.
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    void TearDown() override
    {
        PlatformClearFailures();
        EXPECT_EQ(WSACleanup(), 0);
    }

    static sockaddr_in loopback(unsigned short port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        // sockaddr_in holds the port and address in network byte order.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    // A listening socket on an ephemeral loopback port; the port out in host order.
    static SOCKET listener(unsigned short& port)
    {
        SOCKET s = winsock::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_NE(s, INVALID_SOCKET);
        // Port 0 lets the system choose a port, which getsockname then reads back.
        sockaddr_in address = loopback(0);
        EXPECT_EQ(winsock::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(winsock::listen(s, 5), 0);
        int length = sizeof address;
        EXPECT_EQ(winsock::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port = ntohs(address.sin_port);
        return s;
    }

    // A connected pair over loopback: client and the accepted server end.
    static void connectedPair(SOCKET& client, SOCKET& server)
    {
        unsigned short port = 0;
        SOCKET l = listener(port);
        client = winsock::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(port);
        ASSERT_EQ(winsock::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address),
                  0);
        server = winsock::accept(l, nullptr, nullptr);
        ASSERT_NE(server, INVALID_SOCKET);
        // Only one connection is needed, so the listener is closed once the server end has been
        // accepted.
        closesocket(l);
    }
};

TEST(WinSockStartup, AnswersTheVersionAskedForAndCountsUsers)
{
    struct Row {
        WORD asked;
        int rc;
        WORD given;
    };
    // 1.1 and 2.0 are given as asked, 3.0 is answered with 2.2, and 1.0 and 0.9 are refused with
    // WSAVERNOTSUPPORTED.
    const Row rows[] = {
        {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},     {MAKEWORD(2, 0), 0, MAKEWORD(2, 0)},
        {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},     {MAKEWORD(1, 0), WSAVERNOTSUPPORTED, 0},
        {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, 0},
    };
    for (const Row& row : rows) {
        WSADATA data{};
        EXPECT_EQ(WSAStartup(row.asked, &data), row.rc) << row.asked;
        if (row.rc == 0) {
            EXPECT_EQ(data.wVersion, row.given) << row.asked;
            // Each successful startup is balanced here, so the user count is left as it was.
            EXPECT_EQ(WSACleanup(), 0);
        }
    }
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), nullptr), WSAEFAULT);

    // Nothing started (users such as the loaded library set aside for the moment): sockets
    // are refused and one clean-up too many fails.
    int held = 0;
    // This test has no fixture, so cleanups repeat until one fails. held counts the other users
    // removed this way so they can be restored.
    while (WSACleanup() == 0)
        ++held;
    EXPECT_EQ(winsock::socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    // With no users left, cleanup fails with SOCKET_ERROR and WSANOTINITIALISED.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    WSADATA data{};
    // Restores every startup removed above.
    for (int i = 0; i < held; ++i)
        EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);

    // With no count given, the hook fails only one call, and the next startup succeeds.
    PlatformFailNext("winsock.startup", WSASYSNOTREADY);
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), &data), WSASYSNOTREADY);
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(WSACleanup(), 0);
}

TEST_F(WinSockTest, FailuresCarryWindowsNumbers)
{
    // A port nobody listens on: take one from a listener, then close it.
    unsigned short port = 0;
    // The port is taken from a listener that is then closed, so nothing listens on it and connect
    // is refused.
    closesocket(listener(port));
    SOCKET s = winsock::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(port);
    EXPECT_EQ(winsock::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    closesocket(s);

    unsigned short busy = 0;
    SOCKET l = listener(busy);
    s = winsock::socket(AF_INET, SOCK_STREAM, 0);
    address = loopback(busy);
    // The listener still holds this port, so binding to it fails with WSAEADDRINUSE.
    EXPECT_EQ(winsock::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    closesocket(s);
    closesocket(l);

    char byte = 0;
    // s was closed just above, so sending on it fails with WSAENOTSOCK.
    EXPECT_EQ(winsock::send(s, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_F(WinSockTest, SendToClosedPeerFailsWithoutSignal)
{
    SOCKET client, server;
    connectedPair(client, server);
    closesocket(server);
    // The first send may still be accepted locally; the peer's reset makes a later one fail.
    char block[4096] = {};
    int rc = 0;
    // This makes up to 50 sends of 4096 bytes and stops at the first failure. Reaching
    // WSAECONNRESET also shows that the process was not ended by a signal.
    for (int i = 0; i < 50 && rc != SOCKET_ERROR; ++i)
        rc = winsock::send(client, block, sizeof block, 0);
    EXPECT_EQ(rc, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    closesocket(client);
}

TEST_F(WinSockTest, PeekLeavesDataAndClosedPeerReadsZero)
{
    SOCKET client, server;
    connectedPair(client, server);
    ASSERT_EQ(winsock::send(client, "abc", 3, 0), 3);
    char buffer[8] = {};
    EXPECT_EQ(winsock::select(server, WSAWaitFor::read, 10000), 1);
    // The peek reads 2 bytes but leaves them queued, so the MSG_WAITALL read of 3 gets "abc" from
    // the start.
    EXPECT_EQ(winsock::recv(server, buffer, 2, MSG_PEEK), 2);
    EXPECT_EQ(winsock::recv(server, buffer, 3, MSG_WAITALL), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    // After the client shuts down both directions, the server becomes readable and recv returns 0
    // for the orderly end.
    ASSERT_EQ(winsock::shutdown(client, SD_BOTH), 0);
    EXPECT_EQ(winsock::select(server, WSAWaitFor::read, 10000), 1);
    EXPECT_EQ(winsock::recv(server, buffer, 3, 0), 0);
    closesocket(client);
    closesocket(server);
}

// Waiting must work for descriptors beyond what an fd_set can hold.
TEST_F(WinSockTest, SelectTimesOutAndServesHighDescriptors)
{
    SOCKET client, server;
    connectedPair(client, server);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The soft limit is raised to 2100 only when the hard limit allows it, so that a descriptor at
    // 2000 can exist.
    if (limit.rlim_cur < 2100 && limit.rlim_max >= 2100) {
        limit.rlim_cur = 2100;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    // This asks for the lowest free descriptor at or above 2000. If that fails, the test falls
    // back to the server descriptor and keeps the other checks.
    SOCKET high = fcntl(server, F_DUPFD_CLOEXEC, 2000);
    if (high < 0)
        high = server;
    EXPECT_EQ(winsock::select(INVALID_SOCKET, WSAWaitFor::read, -1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    // No data has arrived yet, so the short wait returns 0 and sets WSAETIMEDOUT.
    EXPECT_EQ(winsock::select(high, WSAWaitFor::read, 20), 0);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    // A connected socket is writable at once.
    EXPECT_EQ(winsock::select(high, WSAWaitFor::write, 10000), 1);
    ASSERT_EQ(winsock::send(client, "x", 1, 0), 1);
    // high refers to the server end, so the byte sent by the client makes it readable.
    EXPECT_EQ(winsock::select(high, WSAWaitFor::read, 10000), 1);
    // high is closed only when it is a separate descriptor, so server is not closed twice.
    if (high != server)
        closesocket(high);
    closesocket(client);
    closesocket(server);
}

// A worker that its owner asks to stop leaves a wait without limit with WSAEINTR.
TEST_F(WinSockTest, SelectEndsWhenTheWorkerIsAskedToStop)
{
    SOCKET client, server;
    connectedPair(client, server);
    struct Wait {
        SOCKET s;
        int rc = 0, error = 0;
    } wait{client};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* w = static_cast<Wait*>(p);
            w->rc = winsock::select(w->s, WSAWaitFor::read, -1);
            w->error = WSAGetLastError();
            return 0;
        },
        &wait, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The 50 ms wait times out, which shows the worker is still blocked in select.
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT); // still waiting for data
    ASSERT_TRUE(RequestThreadStop(thread));
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(wait.rc, SOCKET_ERROR);
    EXPECT_EQ(wait.error, WSAEINTR);
    closesocket(client);
    closesocket(server);
}

TEST_F(WinSockTest, InjectedFailuresStopBeforeTheSystem)
{
    // A count of 2 fails the next two socket calls, and the third reaches the system.
    PlatformFailNext("winsock.socket", WSAEMFILE, 2);
    EXPECT_EQ(winsock::socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEMFILE);
    EXPECT_EQ(winsock::socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    SOCKET s = winsock::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(s, INVALID_SOCKET);

    unsigned short port = 0;
    SOCKET l = listener(port);
    sockaddr_in address = loopback(port);
    // A count of -1 fails every connect until cleared. The same socket then connects, so the
    // refused attempts left it unconnected.
    PlatformFailNext("winsock.connect", WSAENETUNREACH, -1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(winsock::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address),
                  SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENETUNREACH);
    }
    PlatformClearFailures();
    EXPECT_EQ(winsock::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // Only the next gethostbyname fails, and the retry succeeds.
    PlatformFailNext("winsock.lookup", WSATRY_AGAIN);
    WSAHostEntry entry;
    EXPECT_EQ(winsock::gethostbyname("localhost", entry), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSATRY_AGAIN);
    EXPECT_EQ(winsock::gethostbyname("localhost", entry), 0);
    closesocket(s);
    closesocket(l);
}

TEST_F(WinSockTest, HostAndServiceLookUps)
{
    char name[256];
    ASSERT_EQ(winsock::gethostname(name, sizeof name), 0);
    WSAHostEntry self;
    ASSERT_EQ(winsock::gethostbyname(name, self), 0);
    // An address length of 4 means an IPv4 address.
    EXPECT_EQ(self.addressLength, 4);
    EXPECT_FALSE(self.name.empty());

    WSAHostEntry local;
    ASSERT_EQ(winsock::gethostbyname("127.0.0.1", local), 0);
    EXPECT_EQ(winsock::inet_ntoa(*reinterpret_cast<in_addr*>(local.address)), "127.0.0.1");

    WSAHostEntry back;
    ASSERT_EQ(
        winsock::gethostbyaddr(reinterpret_cast<const char*>(local.address), 4, AF_INET, back), 0);
    EXPECT_FALSE(back.name.empty());
    EXPECT_EQ(std::memcmp(back.address, local.address, 4), 0);

    WSAHostEntry none;
    EXPECT_EQ(winsock::gethostbyname("no-such-host.invalid", none), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);

    unsigned short port = 0;
    ASSERT_EQ(winsock::getservbyname("printer", "tcp", port), 0);
    // getservbyname returns the port in network order, and 515 is the well-known TCP port of the
    // printer service.
    EXPECT_EQ(ntohs(port), 515);
    EXPECT_EQ(winsock::getservbyname("no-such-service", "tcp", port), SOCKET_ERROR);
    // An unknown service fails with WSANO_DATA, while an unknown host above gives
    // WSAHOST_NOT_FOUND.
    EXPECT_EQ(WSAGetLastError(), WSANO_DATA);
}

} // namespace
