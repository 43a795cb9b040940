/*
 * Tests the Socket helpers and TCPSocket over loopback. The helpers cover the check on dotted
 * text, address and name lookup, the local host, and services. TCPSocket is checked for traffic,
 * close, shared descriptors, and counting of Windows Sockets starts and stops, while HostAddress
 * is checked for owning its bytes. ConnectedPair makes a listener on a port the system picks,
 * connects a client to it and accepts the server end. PlatformFailNext injects one failure into
 * the named winsock call, and PlatformClearFailures ends injection.
 */
#include "Socket.h"

#include "FaultHooks.h"
#include "HostAddress.h"
#include "Str.h"
#include "TCPSocket.h"
#include "WinSock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{

// A listening TCPSocket on a free loopback port and a client connected to it.
struct ConnectedPair {
    // Binding port 0 lets the system choose a free port, and getsockname reads it back so the
    // client can connect to it.
    ConnectedPair()
    {
        int rc = -1;
        listener = std::make_unique<TCPSocket>(rc, 0, 0);
        EXPECT_GE(rc, 0);
        EXPECT_EQ(listener->bind(), 0);
        EXPECT_EQ(listener->listen(1), 0);
        sockaddr_in address{};
        int length = sizeof address;
        winsock::getsockname(listener->getDescriptor(), reinterpret_cast<sockaddr*>(&address),
                             &length);
        char loopback[4] = {127, 0, 0, 1};
        client = std::make_unique<TCPSocket>(rc, ntohs(address.sin_port), loopback, 4);
        EXPECT_GE(rc, 0);
        EXPECT_EQ(client->connect(), 0);
        // accept fills the server member, which is why server is a plain default-constructed
        // TCPSocket.
        EXPECT_GE(listener->accept(server), 0);
    }
    // Closing is repeatable: the test below shows that a second close on the client still returns
    // 0.
    ~ConnectedPair()
    {
        client->close();
        server.close();
        listener->close();
    }
    std::unique_ptr<TCPSocket> listener;
    std::unique_ptr<TCPSocket> client;
    TCPSocket server;
};

TEST(Socket, IsIPAddressLooksOnlyAtTheSymbols)
{
    struct Row {
        const char* text;
        int expected;
    };
    // Only the characters are checked, so empty text, "1.2.3" and "..." count as addresses, while
    // a letter, a minus or a trailing space does not.
    const Row rows[] = {{"10.0.0.1", 1},  {"", 1},          {"1.2.3", 1}, {"...", 1},
                        {"10.0.0.1a", 0}, {"localhost", 0}, {"-1", 0},    {"10.0.0.1 ", 0}};
    for (const Row& row : rows)
        EXPECT_EQ(Socket::isIPAddress(Str(row.text)), row.expected) << row.text;
}

TEST(Socket, GetHostAddressTakesDottedTextOrResolvesNames)
{
    struct Row {
        const char* name;
        int rc;
        const char* bytes; // the 4 address bytes when rc is 0
    };
    const Row rows[] = {
        {"127.0.0.1", 0, "\x7f\x00\x00\x01"},  {"localhost", 0, "\x7f\x00\x00\x01"},
        {"255.255.255.255", 1, nullptr},       {"", 1, nullptr},
        {"no-such-host.invalid", -1, nullptr},
    };
    for (const Row& row : rows) {
        Str name(row.name);
        HostAddress address;
        char* bytes = nullptr;
        // The -7 marks that on a failing lookup neither the pointer nor the length is written.
        long length = -7;
        EXPECT_EQ(Socket::getHostAddress(name, address, bytes, length), row.rc) << row.name;
        if (row.rc == 0) {
            ASSERT_EQ(length, 4);
            // On success the pointer refers to the HostAddress's own bytes.
            EXPECT_EQ(bytes, address.ptr());
            EXPECT_EQ(std::memcmp(bytes, row.bytes, 4), 0) << row.name;
        } else {
            EXPECT_EQ(bytes, nullptr) << row.name;
            EXPECT_EQ(length, -7) << row.name;
        }
    }
}

TEST(Socket, LocalNamesAndServices)
{
    Str name;
    ASSERT_EQ(Socket::getHostName(name), 0);
    EXPECT_FALSE(name.isEmpty());
    Str dotted;
    ASSERT_EQ(Socket::getHostAddr(dotted), 0);
    EXPECT_EQ(Socket::isIPAddress(dotted), 1) << dotted.ptr();

    Str localhost("localhost");
    long address = 0;
    // The long and LONG overloads both give the loopback address in network byte order.
    ASSERT_EQ(Socket::getIpAddress(localhost, address), 0);
    EXPECT_EQ(static_cast<ULONG>(address), htonl(INADDR_LOOPBACK));
    LONG narrow = 0;
    ASSERT_EQ(Socket::getIpAddress(localhost, narrow), 0);
    EXPECT_EQ(static_cast<ULONG>(narrow), htonl(INADDR_LOOPBACK));
    HostAddress bytes;
    char* first = nullptr;
    LONG length = 0;
    ASSERT_EQ(Socket::getHostAddress(localhost, bytes, first, length), 0);
    EXPECT_EQ(length, 4);

    short port = 0;
    // The service name "printer" maps to port 515; an unknown name returns -1.
    EXPECT_EQ(Socket::getTcpPort(Str("printer"), port), 0);
    EXPECT_EQ(port, 515);
    EXPECT_EQ(Socket::getTcpPort(Str("no-such-service"), port), -1);
}

TEST(Socket, TrafficAndEndOfConnection)
{
    ConnectedPair pair;
    ASSERT_EQ(pair.client->send("hello", 5), 5);
    char buffer[8] = {};
    // peek leaves the bytes queued, so selectAndReceive then reads the same "hello".
    EXPECT_EQ(pair.server.peek(buffer, 5), 5);
    EXPECT_EQ(pair.server.selectAndReceive(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(pair.server.selectAndSend("x", 1), 1);
    EXPECT_EQ(pair.client->receive(buffer, 1), 1);

    // Nothing arrives: the wait ends without a receive.
    Socket::setSelectTimeout(50);
    // With the short timeout and nothing sent, selectAndReceive returns -1; the timeout is then
    // restored to 100000.
    EXPECT_EQ(pair.server.selectAndReceive(buffer, 1), -1);
    Socket::setSelectTimeout(100000);

    // After close the descriptor reads -1, and the server's receive of 0 marks the end of the
    // connection.
    EXPECT_EQ(pair.client->close(), 0);
    EXPECT_EQ(pair.client->getDescriptor(), -1);
    EXPECT_EQ(pair.client->close(), 0);
    EXPECT_EQ(pair.server.receive(buffer, 1), 0);
    // A closed socket fails at once instead of waiting.
    EXPECT_EQ(pair.client->selectAndReceive(buffer, 1), -1);
    EXPECT_EQ(pair.client->selectAndSend("x", 1), -1);
}

TEST(Socket, CopiesShareTheDescriptor)
{
    ConnectedPair pair;
    // The copy holds the same descriptor, so bytes sent through it reach the server.
    TCPSocket copy(*pair.client);
    EXPECT_EQ(copy.getDescriptor(), pair.client->getDescriptor());
    EXPECT_EQ(copy.send("a", 1), 1);
    char byte = 0;
    EXPECT_EQ(pair.server.receive(&byte, 1), 1);
    EXPECT_EQ(byte, 'a');
}

// Counting of Windows Sockets users: only the first start reaches WSAStartup and only the last
// stop reaches WSACleanup.
TEST(TCPSocket, CountsUsersOfWindowsSockets)
{
    // The platform's start count, measured by ending every start and restoring them.
    auto starts = [] {
        // Counts the starts held by calling WSACleanup until it fails, then calls WSAStartup as
        // often to restore them.
        int held = 0;
        while (WSACleanup() == 0)
            ++held;
        WSADATA data;
        for (int i = 0; i < held; ++i)
            WSAStartup(MAKEWORD(1, 1), &data);
        return held;
    };
    const int before = starts();
    {
        TCPSocket first;
        EXPECT_EQ(starts(), before + 1);
        // The injected startup failure is never reached, because the first TCPSocket already holds
        // the start.
        PlatformFailNext("winsock.startup", WSASYSNOTREADY, -1);
        int rc = -1;
        char loopback[4] = {127, 0, 0, 1};
        TCPSocket second(rc, 1, loopback, 4);
        PlatformClearFailures();
        EXPECT_GE(rc, 0) << "a second user must not start Windows Sockets again";
        second.close();
        // Copying a TCPSocket adds no start either.
        TCPSocket third(first);
        EXPECT_EQ(starts(), before + 1);
    }
    EXPECT_EQ(starts(), before);

    // No TCPSocket lives: the next one starts Windows Sockets, and when that fails its end
    // stops nothing.
    PlatformFailNext("winsock.startup", WSASYSNOTREADY, -1);
    {
        int rc = 0;
        char loopback[4] = {127, 0, 0, 1};
        // When the only start fails, rc is -1, and destroying the socket calls no WSACleanup, so
        // the count stays as before.
        TCPSocket failed(rc, 1, loopback, 4);
        EXPECT_EQ(rc, -1);
    }
    PlatformClearFailures();
    EXPECT_EQ(starts(), before);
}

TEST(TCPSocket, FailuresAreReported)
{
    char loopback[4] = {127, 0, 0, 1};
    int rc = 0;
    PlatformFailNext("winsock.socket", WSAEMFILE);
    TCPSocket noSocket(rc, 6874, loopback, 4);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(noSocket.getDescriptor(), -1);

    TCPSocket unreachable(rc, 6874, loopback, 4);
    ASSERT_GE(rc, 0);
    // The injected refusal makes connect return -1 and leaves WSAECONNREFUSED for the caller;
    // close still returns 0.
    PlatformFailNext("winsock.connect", WSAECONNREFUSED);
    EXPECT_EQ(unreachable.connect(), -1);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    EXPECT_EQ(unreachable.close(), 0);

    // A listening socket gets the large buffers.
    TCPSocket listening(rc, 0, 0);
    ASSERT_GE(rc, 0);
    int size = 0;
    int length = sizeof size;
    ASSERT_EQ(winsock::getsockopt(listening.getDescriptor(), SOL_SOCKET, SO_RCVBUF,
                                  reinterpret_cast<char*>(&size), &length),
              0);
    EXPECT_GE(size, 57344);
    listening.close();
}

TEST(HostAddress, OwnsItsBytes)
{
    HostAddress a;
    EXPECT_EQ(a.length(), 0);
    EXPECT_EQ(a.ptr(), nullptr);
    // set copies the given bytes, so changing a later leaves copy and assigned unchanged and at
    // their own addresses.
    a.set("\x0a\x00\x00\x01", 4);
    HostAddress copy(a);
    HostAddress assigned;
    assigned = a;
    a.set("\x0b\x00\x00\x02", 4);
    for (const HostAddress* other : {&copy, &assigned}) {
        ASSERT_EQ(other->length(), 4);
        EXPECT_NE(other->ptr(), a.ptr());
        EXPECT_EQ(std::memcmp(other->ptr(), "\x0a\x00\x00\x01", 4), 0);
    }
    const HostAddress& same = assigned;
    assigned = same;
    // Setting from a's own pointer with a shorter length keeps the first two bytes.
    a.set(a.ptr(), 2);
    EXPECT_EQ(std::memcmp(a.ptr(), "\x0b\x00", 2), 0);
    // A null pointer with length 0 returns the HostAddress to empty: length 0 and a null pointer.
    a.set(nullptr, 0);
    EXPECT_EQ(a.length(), 0);
    EXPECT_EQ(a.ptr(), nullptr);
}

} // namespace
