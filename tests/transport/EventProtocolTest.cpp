/*
 * Tests EventProtocol's wire format against LpdTestPeer daemons on loopback. readEventList splits
 * a frame body into entries, and registerServer and unregisterServer exchange requests and
 * answers. receiveEvent refuses bad headers or bodies without losing the frame that follows them.
 * Channel opens a TCPSocket to a peer's port with a 10-second receive cap and wraps an
 * EventProtocol, and texts copies a received list out in order.
 */
#include "EventProtocol.h"

#include "EventFrames.h"
#include "LpdTestPeer.h"
#include "TCPSocket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using EventFrames::be16;
using EventFrames::be32;
using EventFrames::frame;
using EventFrames::rawFrame;

std::vector<std::string> texts(SimpleList<Str>& list)
{
    std::vector<std::string> out;
    // The list is reset so reading starts at its first element; numBytes keeps empty entries and
    // any embedded null bytes.
    list.reset();
    while (Str* s = list.getNext())
        out.emplace_back(s->ptr(), s->numBytes());
    return out;
}

// The consumer's end of a connection to a peer that plays the daemon.
struct Channel {
    explicit Channel(int port)
    {
        char loopback[4] = {127, 0, 0, 1};
        int rc = -1;
        socket = std::make_unique<TCPSocket>(rc, port, loopback, 4);
        // connected is false when either making the socket or connecting fails; the tests assert
        // on it before using the channel.
        connected = rc >= 0 && socket->connect() == 0;
        // A safety net: a client that waits for bytes that never come fails instead of hanging.
        timeval limit{10, 0};
        setsockopt(socket->getDescriptor(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        int status = -1;
        protocol = std::make_unique<EventProtocol>(status);
    }
    ~Channel() { socket->close(); }

    int receive(std::vector<std::string>& out)
    {
        // A fresh list on each call, so out holds only this frame's entries, including those read
        // before a failure.
        SimpleList<Str> list;
        int rc = protocol->receiveEvent(socket.get(), list);
        out = texts(list);
        return rc;
    }

    std::unique_ptr<TCPSocket> socket;
    std::unique_ptr<EventProtocol> protocol;
    bool connected = false;
};

TEST(EventProtocol, SplitsTheBodyIntoEntries)
{
    const std::string piece(32767, 'p');
    struct Row {
        const char* name;
        std::string body;
        int rc;
        std::vector<std::string> expected;
    };
    // A length with its top bit 0x8000 set marks a continued piece of 32767 bytes, with another
    // length after it, and the pieces join into one entry. On failure the whole entries read so
    // far stay in the list ("a"), but a continued entry left unfinished adds nothing.
    const Row rows[] = {
        {"two entries", be16(1) + "a" + be16(3) + "bcd", 0, {"a", "bcd"}},
        {"empty entry", be16(0) + be16(1) + "x", 0, {"", "x"}},
        {"continued entry", be16(0x8000) + piece + be16(5) + "tail!", 0, {piece + "tail!"}},
        {"no entries", "", 0, {}},
        {"entry runs past the frame", be16(1) + "a" + be16(9) + "short", -1, {"a"}},
        {"one byte left for a length", be16(1) + "a" + std::string(1, '\0'), -1, {"a"}},
        {"frame ends inside a continued entry", be16(0x8000) + piece, -1, {}},
        {"continued piece runs past the frame", be16(0x8000) + "xyz", -1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string f = rawFrame(row.body);
        SimpleList<Str> list;
        // 3 skips the short header that rawFrame puts in front: a type byte and a two-byte length.
        EXPECT_EQ(EventProtocol::readEventList(list, f.data(), static_cast<long>(f.size()), 3),
                  row.rc);
        EXPECT_EQ(texts(list), row.expected);
    }
}

// Registration and unregistration on the wire, and the daemon's answers.
TEST(EventProtocol, RegistersAndUnregisters)
{
    LpdTestPeer peer(
        [](LpdTestPeer& p, int connection) {
            // The first connection registers with flag 1 and port 0. It gets status 0 with port
            // 40001, acknowledges with a zero byte, and unregisters with that port.
            if (connection == 0) {
                p.expect("\x05" + be16(4) + "srv1" + "\x01" + be16(0), "registration");
                p.send(std::string("\x00\x00", 2) + be16(40001));
                p.expect(std::string(1, '\0'), "acknowledgement");
                p.expect("\x06" + be16(4) + "srv1" + be16(40001), "unregistration");
                p.send(std::string(1, '\0'));
            } else if (connection == 1) {
                // The second connection registers with flag 0 and sends the port kept from the
                // first; status 1 makes registerServer return 1.
                p.expect("\x05" + be16(4) + "srv2" + std::string(1, '\0') + be16(40001),
                         "refused registration");
                p.send("\x01");
            } else {
                // The third connection gets an answer cut after two bytes and then a close. The
                // result is 1 and port keeps its old value.
                p.expect("\x05" + be16(4) + "srv3" + "\x01" + be16(40001), "cut registration");
                p.send(std::string(2, '\0'));
                p.closeConnection();
            }
        },
        3);
    // Shared by all three channels, so the second and third registrations send the 40001 the first
    // one received.
    unsigned short port = 0;
    {
        Channel c(peer.port());
        ASSERT_TRUE(c.connected);
        EXPECT_EQ(c.protocol->registerServer(c.socket.get(), "srv1", 1, port), 0);
        EXPECT_EQ(port, 40001);
        EXPECT_EQ(c.protocol->unregisterServer(c.socket.get(), "srv1", port), 0);
    }
    {
        Channel c(peer.port());
        EXPECT_EQ(c.protocol->registerServer(c.socket.get(), "srv2", 0, port), 1);
    }
    {
        Channel c(peer.port());
        EXPECT_EQ(c.protocol->registerServer(c.socket.get(), "srv3", 1, port), 1);
        EXPECT_EQ(port, 40001) << "a port is taken only from a whole answer";
    }
    for (const std::string& failure : peer.finish())
        ADD_FAILURE() << failure;
}

// A refused frame consumes only its header or its own bytes, so the good frame after it is
// read whole: nothing was allocated for, or read past, a length that cannot be right.
TEST(EventProtocol, RefusesBadFramesAndReadsTheNextOne)
{
    const std::string good = frame({"1.3.57.0.4.1", "next"});
    struct Row {
        const char* name;
        std::string bad;
    };
    // 0x8000 in the short length announces a long header with a four-byte length after it. The
    // rows give lengths past MaxFrameLength and lengths smaller than the 3-byte short or 7-byte
    // long header.
    const Row rows[] = {
        {"long length past the cap", "\x01" + be16(0x8000) + be32(0x7FFFFFF0)},
        {"long length just past the cap",
         "\x01" + be16(0x8000) + be32(EventProtocol::MaxFrameLength + 1)},
        {"short length below the header", "\x01" + be16(2)},
        {"long length below the header", "\x01" + be16(0x8000) + be32(6)},
        {"entry past the frame", rawFrame(be16(1) + "a" + be16(40) + "b")},
    };
    std::string stream;
    for (const Row& row : rows)
        stream += row.bad + good;
    LpdTestPeer peer([&](LpdTestPeer& p, int) {
        p.send(stream);
        p.stall();
    });
    Channel c(peer.port());
    ASSERT_TRUE(c.connected);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> got;
        // Each bad frame gives -1, and the good frame right after it is read whole.
        EXPECT_EQ(c.receive(got), -1);
        EXPECT_EQ(c.receive(got), 0);
        EXPECT_EQ(got, (std::vector<std::string>{"1.3.57.0.4.1", "next"}));
    }
    peer.release();
    peer.finish();
}

TEST(EventProtocol, ReadsShortAndLongHeadersAndEndOfConnection)
{
    LpdTestPeer peer([](LpdTestPeer& p, int) {
        // Split in the middle of the header and of an entry.
        const std::string f = frame({"oid", "long"}, true);
        // The sends are split inside the header (2 bytes) and again inside an entry (bytes 2 to
        // 8), so receive must join partial reads.
        p.send(f.substr(0, 2));
        p.send(f.substr(2, 7));
        p.send(f.substr(9));
        p.send(frame({"a", "b", "c"}));
        // A frame that claims 20 bytes but sends fewer, after which the connection closes.
        p.send("\x01" + be16(20) + be16(3) + "ab");
        p.closeConnection();
    });
    Channel c(peer.port());
    ASSERT_TRUE(c.connected);
    std::vector<std::string> got;
    EXPECT_EQ(c.receive(got), 0);
    EXPECT_EQ(got, (std::vector<std::string>{"oid", "long"}));
    EXPECT_EQ(c.receive(got), 0);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(c.receive(got), -1) << "the peer closed inside the frame";
    EXPECT_EQ(c.receive(got), -1) << "nothing more comes";
    peer.finish();
}

} // namespace
