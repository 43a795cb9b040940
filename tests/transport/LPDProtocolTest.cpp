#include "LPDProtocol.h"

#include "CTrace.h"
#include "LpdTestPeer.h"
#include "SeamTimeout.h"
#include "TCPSocket.h"
#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Peer = LpdTestPeer;

std::string bytes(const char* hexText)
{
    return LpdTestPeer::hex(hexText);
}

// A temporary file with the given content, removed with the object.
struct TempFile {
    explicit TempFile(const std::string& content, const char* tag = "f")
        : name(tag), path(workspace.path(tag))
    {
        workspace.write(name, content);
    }
    std::string read() const { return workspace.read(name); }

    TempWorkspace workspace;
    std::string name;
    std::string path;
};

std::string pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + i % 23);
    return text;
}

// The client end of one request connection to the peer.
struct Client {
    explicit Client(int port, LPDStatusCallback callback = nullptr, void* argument = nullptr)
    {
        char loopback[4] = {127, 0, 0, 1};
        int rc = -1;
        socket = std::make_unique<TCPSocket>(rc, port, loopback, 4);
        connected = rc >= 0 && socket->connect() == 0;
        int status = -1;
        protocol = std::make_unique<LPDProtocol>(status, socket.get(), callback, argument);
        connected = connected && status == 0;
    }
    ~Client() { socket->close(); }
    LPDProtocol* operator->() { return protocol.get(); }

    std::unique_ptr<TCPSocket> socket;
    std::unique_ptr<LPDProtocol> protocol;
    bool connected = false;
};

int32_t dataLength(const char* area)
{
    int32_t n;
    std::memcpy(&n, area, 4);
    return n;
}

class LPDProtocolTest : public ::testing::Test
{
protected:
    // A safety net: a broken exchange fails the test instead of hanging it.
    void SetUp() override { Socket::setSelectTimeout(10000); }
    void TearDown() override { Socket::setSelectTimeout(100000); }

    static void expectClean(Peer& peer)
    {
        for (const std::string& failure : peer.finish())
            ADD_FAILURE() << failure;
    }
};

// One request and a short response, every byte of both directions as the server sees it.
TEST_F(LPDProtocolTest, RequestAndShortResponseByteByByte)
{
    const char request[21] = "zC\x05zUjoe@hostzXab\nq";
    ASSERT_EQ(sizeof request - 1, 20u);
    const std::string content = pattern(60000);
    TempFile file(content);
    Peer peer(
        [&](Peer& p, int) { p.playShortExchange(std::string(request, 20), file.path, content); });
    Client c(peer.port());
    ASSERT_TRUE(c.connected);
    EXPECT_EQ(c->sendReceiveJob(), 0);
    EXPECT_EQ(c->sendReceiveControlFile(20, "cfa"), 0);
    EXPECT_EQ(c->sendBuffer(20, request), 0);
    EXPECT_EQ(c->sendAck(), 0);
    LPDMessage_t type;
    char area[LPDProtocol::nameAreaSize];
    ASSERT_EQ(c->receiveMessage(type, area), 0);
    EXPECT_EQ(type, WRITE_OUT);
    ASSERT_EQ(dataLength(area), 5);
    char text[6] = {};
    EXPECT_EQ(c->receiveBuffer(text, 5), 0);
    EXPECT_STREQ(text, "hello");
    ASSERT_EQ(c->receiveMessage(type, area), 0);
    EXPECT_EQ(type, READ_FILE);
    EXPECT_STREQ(area, "a.txt");
    EXPECT_EQ(c->sendReceiveDataFile(60000, file.path.c_str()), 0);
    EXPECT_EQ(c->sendFile(60000, file.path.c_str()), 0);
    ASSERT_EQ(c->receiveMessage(type, area), 0);
    EXPECT_EQ(type, END_OF_RESPONSE);
    expectClean(peer);
}

// The server side of the class against its client side: every message type and every kind of
// upload, with the contents arriving intact.
TEST_F(LPDProtocolTest, ServerSideServesTheClientSide)
{
    const std::string request = std::string("zC\x07zOfile\n") + '\0';
    const std::string upload = pattern(70000);
    TempFile source(upload, "src");
    TempFile onDisk("", "disk");
    TempFile blocks("", "blk");
    std::string gotRequest, gotName, gotData, diskName, blocksName;
    long blocksTotal = -1;
    Peer peer([&](Peer& p, int) {
        LPDProtocol& s = p.protocol();
        int command = 0;
        if (s.receiveLPDCommand(command) != 0 || command != 2)
            return p.fail("receive-job");
        char* text = nullptr;
        if (s.receiveControlFile(text) != 0)
            return p.fail("control file");
        gotRequest.assign(text, request.size());
        delete[] text;
        if (s.receiveAck() != 0 || s.sendWriteOut(5, "hello") != 0 ||
            s.sendWriteError(3, "bad") != 0 || s.sendExecuteCommand(2, "ls") != 0 ||
            s.sendWriteOut(0, "") != 0)
            return p.fail("text messages");
        char *name = nullptr, *data = nullptr;
        long length = 0;
        if (s.sendReadFile("a.txt", READ_FILE) != 0 ||
            s.receiveDataFile(nullptr, name, data, length) != 0)
            return p.fail("file in memory");
        gotName = name;
        gotData.assign(data, length);
        delete[] name;
        delete[] data;
        if (s.sendReadFile("b.txt", READ_FILE_AS_IS) != 0 ||
            s.receiveDataFile(onDisk.path.c_str(), name, data, length) != 0)
            return p.fail("file to disk");
        diskName = name;
        delete[] name;
        if (s.sendReadFile("-", READ_FILE) != 0 ||
            s.receiveDataFile(blocks.path.c_str(), name, data, blocksTotal) != 0)
            return p.fail("blocks");
        blocksName = name;
        delete[] name;
        p.send(bytes("00 00 00 00"));
        if (s.receiveAck() != 0)
            return p.fail("end");
    });

    Client c(peer.port());
    ASSERT_TRUE(c.connected);
    ASSERT_EQ(c->sendReceiveJob(), 0);
    ASSERT_EQ(c->sendReceiveControlFile(static_cast<long>(request.size()), "cfa"), 0);
    ASSERT_EQ(c->sendBuffer(static_cast<long>(request.size()), request.data()), 0);
    ASSERT_EQ(c->sendAck(), 0);
    struct Text {
        LPDMessage_t type;
        const char* text;
    };
    for (const Text& expected : {Text{WRITE_OUT, "hello"}, Text{WRITE_ERROR, "bad"},
                                 Text{EXECUTE_COMMAND, "ls"}, Text{WRITE_OUT, ""}}) {
        LPDMessage_t type;
        char area[LPDProtocol::nameAreaSize];
        ASSERT_EQ(c->receiveMessage(type, area), 0);
        EXPECT_EQ(type, expected.type);
        const int32_t n = dataLength(area);
        ASSERT_EQ(n, static_cast<int32_t>(std::strlen(expected.text)));
        std::string text(n, '\0');
        ASSERT_EQ(c->receiveBuffer(text.data(), n), 0);
        EXPECT_EQ(text, expected.text);
    }
    LPDMessage_t type;
    char area[LPDProtocol::nameAreaSize];
    for (const char* name : {"a.txt", "b.txt"}) {
        ASSERT_EQ(c->receiveMessage(type, area), 0);
        EXPECT_STREQ(area, name);
        ASSERT_EQ(c->sendReceiveDataFile(70000, "upload.bin"), 0);
        ASSERT_EQ(c->sendFile(70000, source.path.c_str()), 0);
    }
    ASSERT_EQ(c->receiveMessage(type, area), 0);
    EXPECT_EQ(type, READ_FILE);
    ASSERT_EQ(c->sendReceiveDataBlocks("stdin"), 0);
    ASSERT_EQ(c->sendDataBlock(upload.data(), 30000), 0);
    ASSERT_EQ(c->sendDataBlock(upload.data() + 30000, 40000), 0);
    ASSERT_EQ(c->sendDataBlock(nullptr, 0), 0);
    ASSERT_EQ(c->receiveMessage(type, area), 0);
    EXPECT_EQ(type, END_OF_RESPONSE);
    expectClean(peer);

    EXPECT_EQ(gotRequest, request);
    EXPECT_EQ(gotName, "upload.bin");
    EXPECT_EQ(gotData, upload);
    EXPECT_EQ(diskName, "upload.bin");
    EXPECT_EQ(onDisk.read(), upload);
    EXPECT_EQ(blocksName, "stdin");
    EXPECT_EQ(blocksTotal, 70000);
    EXPECT_EQ(blocks.read(), upload);
}

TEST_F(LPDProtocolTest, EmptyControlFileTravelsWithoutDataOrAcknowledgement)
{
    Peer peer([](Peer& p, int) {
        p.expect(bytes("02 00 00 00 00 20 63 66 61 0A"), "header");
        p.send(bytes("00"));
        // No data and no wait: the very next byte is the client's end of request.
        p.expect(bytes("00"), "end of request");
    });
    Client c(peer.port());
    ASSERT_TRUE(c.connected);
    EXPECT_EQ(c->sendReceiveControlFile(0, "cfa"), 0);
    EXPECT_EQ(c->sendBuffer(0, ""), 0);
    EXPECT_EQ(c->sendAck(), 0);
    expectClean(peer);
}

TEST_F(LPDProtocolTest, ZeroDataBlockEndsBlocksAndIsAcknowledged)
{
    Peer peer([](Peer& p, int) {
        p.expect(bytes("04") + "stdin\n", "blocks header");
        p.send(bytes("00"));
        p.expect(bytes("00 00 00 03 20") + "abc", "block");
        p.send(bytes("00"));
        p.expect(bytes("00 00 00 00 20"), "end block");
        p.send(bytes("00"));
    });
    Client c(peer.port());
    ASSERT_TRUE(c.connected);
    EXPECT_EQ(c->sendReceiveDataBlocks("stdin"), 0);
    EXPECT_EQ(c->sendDataBlock("abc", 3), 0);
    EXPECT_EQ(c->sendDataBlock(nullptr, 0), 0);
    expectClean(peer);
}

// Blocks sent without waiting for each acknowledgement are the frames of sending them one at a
// time, whenever the peer answers: after each block, or only once it has read them all (a
// client that waited for each would hang there). The end block follows all acknowledgements.
TEST_F(LPDProtocolTest, WindowedDataBlocksAreTheFramesOfOneAtATime)
{
    const std::string upload = pattern(2 * 4096 + 77);
    for (bool ackEach : {true, false}) {
        Peer peer([&](Peer& p, int) {
            for (long at = 0; at < static_cast<long>(upload.size()); at += 4096) {
                const std::string block = upload.substr(at, 4096);
                p.expect(Peer::wireInt(static_cast<long>(block.size())) + bytes("20") + block,
                         "block");
                if (ackEach)
                    p.send(bytes("00"));
            }
            if (!ackEach)
                p.send(bytes("00 00 00"));
            p.expect(bytes("00 00 00 00 20"), "end block");
            p.send(bytes("00"));
        });
        Client c(peer.port());
        ASSERT_TRUE(c.connected);
        EXPECT_EQ(c->sendDataBlocks(upload.data(), static_cast<long>(upload.size()), 4096), 0)
            << ackEach;
        EXPECT_EQ(c->awaitAcknowledgements(), 0) << ackEach;
        EXPECT_EQ(c->sendDataBlock(nullptr, 0), 0) << ackEach;
        expectClean(peer);
    }
}

// A refusal among the acknowledgements, a peer that stops reading and one that reads but never
// acknowledges: each fails the blocks with 316 and its cause, within the time-out.
TEST_F(LPDProtocolTest, WindowedDataBlocksEndOnRefusalOrSilence)
{
    Socket::setSelectTimeout(seamTimeout);
    struct Case {
        const char* what;
        long size;
        std::function<void(Peer&)> script;
        LPDFailure failure;
    } cases[] = {
        {"refused", 3 * 4096,
         [](Peer& p) {
             p.receive(3 * (5 + 4096));
             p.send(bytes("00 01 00"));
         },
         LPDFailure::refused},
        {"not reading", 32L << 20, [](Peer& p) { p.stall(); }, LPDFailure::timedOut},
        {"not acknowledging", 8L << 20,
         [](Peer& p) {
             while (!p.receive(65536).empty()) {
             }
         },
         LPDFailure::timedOut},
    };
    for (const Case& c : cases) {
        const std::string upload = pattern(static_cast<size_t>(c.size));
        Peer peer([&](Peer& p, int) { c.script(p); });
        Client client(peer.port());
        ASSERT_TRUE(client.connected);
        int rc = client->sendDataBlocks(upload.data(), c.size, 4096);
        if (rc == 0)
            rc = client->awaitAcknowledgements();
        EXPECT_EQ(rc, 316) << c.what;
        EXPECT_EQ(client->lastFailure(), c.failure) << c.what;
        client.socket->close();
        peer.release();
        expectClean(peer);
    }
}

// A file that cannot be stored is a failure even when every write reached the stream: on a
// full device the loss shows only when the stream is closed.
TEST_F(LPDProtocolTest, ReceivedFileLostOnCloseIsAFailure)
{
    const std::string upload = pattern(100);
    TempFile source(upload, "src");
    int diskRc = -1, blocksRc = -1, bigRc = -1;
    Peer peer([&](Peer& p, int) {
        LPDProtocol& s = p.protocol();
        char *name = nullptr, *data = nullptr;
        long length = 0;
        diskRc = s.receiveDataFile("/dev/full", name, data, length);
        delete[] name;
        name = nullptr;
        blocksRc = s.receiveDataFile("/dev/full", name, data, length);
        delete[] name;
        name = nullptr;
        // A block larger than any write buffer fails while it arrives: it is still taken
        // whole and acknowledged, the failure comes after.
        bigRc = s.receiveDataFile("/dev/full", name, data, length);
        delete[] name;
    });
    Client c(peer.port());
    ASSERT_TRUE(c.connected);
    ASSERT_EQ(c->sendReceiveDataFile(100, "upload.bin"), 0);
    EXPECT_NE(c->sendFile(100, source.path.c_str()), 0) << "the loss was acknowledged";
    ASSERT_EQ(c->sendReceiveDataBlocks("stdin"), 0);
    ASSERT_EQ(c->sendDataBlock(upload.data(), 100), 0);
    ASSERT_EQ(c->sendDataBlock(nullptr, 0), 0);
    const std::string big = pattern(600000);
    ASSERT_EQ(c->sendReceiveDataBlocks("stdin"), 0);
    EXPECT_EQ(c->sendDataBlock(big.data(), static_cast<long>(big.size())), 0);
    expectClean(peer);
    EXPECT_EQ(diskRc, 316);
    EXPECT_EQ(blocksRc, 140);
    EXPECT_EQ(bigRc, 140);
}

// Wire integers are 4 bytes whatever the width of long.
TEST_F(LPDProtocolTest, LengthsAreFourByteBigEndian)
{
    Peer peer([](Peer& p, int) {
        p.expect(bytes("02 01 02 03 04 20") + "cfa\n", "header");
        p.send(bytes("00"));
        p.send(bytes("00 00 00 02 7F 00 00 01 0A 00"));
        p.expect(bytes("01"), "oversized length refused");
    });
    Client c(peer.port());
    ASSERT_TRUE(c.connected);
    EXPECT_EQ(c->sendReceiveControlFile(0x01020304L, "cfa"), 0);
    LPDMessage_t type;
    char area[LPDProtocol::nameAreaSize];
    EXPECT_EQ(c->receiveMessage(type, area), 316);
    expectClean(peer);
}

unsigned char stopAtOnce(void* argument, int bytesSent)
{
    *static_cast<int*>(argument) = bytesSent;
    return 0;
}

unsigned char countBlocks(void* argument, int bytesSent)
{
    *static_cast<int*>(argument) = bytesSent;
    return 1;
}

TEST_F(LPDProtocolTest, UploadEdgeCases)
{
    const std::string content = pattern(120000);
    TempFile file(content);

    // Shorter on disk than announced: 140, and no acknowledgement is awaited (the peer never
    // sends one, so waiting would end in a time-out instead).
    {
        TempFile shortFile(pattern(10));
        Peer peer([](Peer& p, int) {
            p.receive(10);
            p.stall();
        });
        Client c(peer.port());
        EXPECT_EQ(c->sendFile(100, shortFile.path.c_str()), 140);
        expectClean(peer);
    }
    // The callback stops after the first block.
    {
        Peer peer([](Peer& p, int) {
            p.receive(LPDProtocol::fileBlockSize);
            p.stall();
        });
        int reported = 0;
        Client c(peer.port(), stopAtOnce, &reported);
        EXPECT_EQ(c->sendFile(120000, file.path.c_str()), 348);
        EXPECT_EQ(reported, LPDProtocol::fileBlockSize);
        expectClean(peer);
    }
    // A server that stops reading: each send waits for room no longer than the time-out, and
    // the upload ends as timed out with what had gone reported.
    {
        Socket::setSelectTimeout(300);
        const long size = 32L << 20;
        TempFile big(pattern(static_cast<size_t>(size)), "big");
        Peer peer([](Peer& p, int) { p.stall(); });
        int reported = 0;
        Client c(peer.port(), countBlocks, &reported);
        EXPECT_EQ(c->sendFile(size, big.path.c_str()), 316);
        EXPECT_EQ(c->lastFailure(), LPDFailure::timedOut);
        EXPECT_GT(reported, 0);
        EXPECT_LT(reported, size);
        c.socket->close();
        peer.release();
        expectClean(peer);
        Socket::setSelectTimeout(10000);
    }
    // A file that grew after its length was announced: only the announced bytes go.
    {
        Peer peer([&](Peer& p, int) {
            p.expect(content.substr(0, 1000), "announced part");
            p.send(bytes("00"));
            p.expect(bytes("00"), "next frame");
        });
        Client c(peer.port());
        EXPECT_EQ(c->sendFile(1000, file.path.c_str()), 0);
        EXPECT_EQ(c->sendAck(), 0);
        expectClean(peer);
    }
    // Lengths that the 4-byte field cannot carry are refused before anything is sent.
    {
        Peer peer([](Peer& p, int) { p.expect(bytes("00"), "nothing before this"); });
        Client c(peer.port());
        EXPECT_EQ(c->sendReceiveDataFile(0x80000000L, "big"), 140);
        EXPECT_EQ(c->sendFile(0x80000000L, file.path.c_str()), 140);
        EXPECT_EQ(c->sendFile(100, "/no/such/file"), 140);
        EXPECT_EQ(c->sendAck(), 0);
        expectClean(peer);
    }
}

// A connection that can no longer send: the upload fails as a lost connection, and no broken
// pipe signal ends the program although the file's bytes go out by the kernel.
TEST_F(LPDProtocolTest, UploadOnAConnectionThatCannotSendFailsWithoutASignal)
{
    TempFile file(pattern(100000));
    Peer peer([](Peer& p, int) { p.stall(); });
    Client c(peer.port());
    ASSERT_TRUE(c.connected);
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    ASSERT_EQ(winsock::shutdown(c.socket->getDescriptor(), SD_SEND), 0);
    EXPECT_EQ(c->sendFile(100000, file.path.c_str()), 316);
    EXPECT_EQ(c->lastFailure(), LPDFailure::closed);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "a held signal was left behind";
    std::signal(SIGPIPE, previous);
    c.socket->close();
    peer.release();
    expectClean(peer);
}

// Replies that a correct server never sends, and servers that stop mid-exchange: each ends the
// exchange with 316, refusing with 0x01 where a frame was received.
TEST_F(LPDProtocolTest, BadServerRepliesEndWith316)
{
    Socket::setSelectTimeout(seamTimeout);
    using F = LPDFailure;
    struct Row {
        const char* what;
        std::string reply;  // sent after the client's receive-job was acknowledged
        bool closeAfter;    // close instead of stalling
        const char* answer; // what the client must send back, hex
        LPDFailure cause;
    };
    const Row rows[] = {
        {"message type 7", bytes("00 00 00 07 00 00 00 05 0A 00"), false, "01", F::malformed},
        {"negative data length", bytes("00 00 00 01 FF FF FF FE 0A 00"), false, "01", F::malformed},
        {"huge data length", bytes("00 00 00 06 7F FF FF FF 0A 00"), false, "01", F::malformed},
        {"name past the receive area",
         bytes("00 00 00 03") + Peer::wireInt(9000) + " " + std::string(9000, 'n') + "\n", false,
         "01", F::nameTooLong},
        // The terminating NUL must stay inside the 8192-byte area.
        {"name of exactly the receive area",
         bytes("00 00 00 03") + Peer::wireInt(LPDProtocol::nameAreaSize) + " " +
             std::string(LPDProtocol::nameAreaSize, 'n') + "\n",
         false, "01", F::nameTooLong},
        {"name longer than received", bytes("00 00 00 04 00 00 00 40 20") + "abc\n", false, "01",
         F::timedOut},
        {"negative name length", bytes("00 00 00 05 80 00 00 00 20 0A"), false, "01", F::malformed},
        // Nothing may follow the end until it is acknowledged.
        {"bytes after the end message", bytes("00 00 00 00 00"), false, "01", F::malformed},
        {"header split, rest never comes", bytes("00 00 00"), false, "01", F::timedOut},
        {"silent server", "", false, "", F::timedOut},
        {"server closes", "", true, "", F::closed},
        {"server closes mid-header", bytes("00 00"), true, "", F::closed},
        {"server closes mid-name", bytes("00 00 00 03 00 00 00 05 20") + "ab", true, "", F::closed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Peer peer([&](Peer& p, int) {
            p.expect(bytes("02 0A"), "receive-job");
            p.send(bytes("00"));
            p.send(row.reply);
            if (row.closeAfter)
                return p.closeConnection();
            p.expect(bytes(row.answer), "client answer");
            p.stall();
        });
        Client c(peer.port());
        ASSERT_EQ(c->sendReceiveJob(), 0);
        LPDMessage_t type;
        char area[LPDProtocol::nameAreaSize];
        EXPECT_EQ(c->receiveMessage(type, area), 316);
        EXPECT_EQ(c->lastFailure(), row.cause);
        expectClean(peer);
    }
}

// The bytes on the wire are the same however the network cuts them into segments: a header in
// pieces, a header together with the data after it, a name cut in the middle. The longest name
// the receive area holds (8191 bytes and the NUL) is taken.
TEST_F(LPDProtocolTest, ServerMessagesAreReadInAnySegmentation)
{
    const std::string longName(LPDProtocol::nameAreaSize - 1, 'n');
    const std::string stream = bytes("00 00 00 01 00 00 00 05 0A 00") + "hello" +
                               bytes("00 00 00 03 00 00 00 05 20") + "a.txt\n" +
                               bytes("00 00 00 04") + Peer::wireInt(long(longName.size())) + " " +
                               longName + "\n" + bytes("00 00 00 00");
    const size_t nameAt = 15, longAt = 30;
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < longAt + 12; ++i)
        everyByte.push_back(i);
    struct Row {
        const char* what;
        std::vector<size_t> cuts; // where the peer's sends end
    };
    const Row rows[] = {
        {"all in one send", {}},
        {"header split after its type", {3}},
        {"header split before its last byte", {9}},
        {"name cut in the middle", {nameAt + 11, longAt + 5000}},
        {"byte by byte", everyByte},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Peer peer([&](Peer& p, int) {
            size_t from = 0;
            for (size_t cut : row.cuts) {
                p.send(stream.substr(from, cut - from));
                from = cut;
                p.releasedWithin(2);
            }
            p.send(stream.substr(from));
            p.expect(bytes("00 00 00 00 00"), "acknowledgements");
        });
        Client c(peer.port());
        LPDMessage_t type;
        std::vector<char> area(LPDProtocol::nameAreaSize);
        ASSERT_EQ(c->receiveMessage(type, area.data()), 0);
        EXPECT_EQ(type, WRITE_OUT);
        ASSERT_EQ(dataLength(area.data()), 5);
        char text[6] = {};
        ASSERT_EQ(c->receiveBuffer(text, 5), 0);
        EXPECT_STREQ(text, "hello");
        ASSERT_EQ(c->receiveMessage(type, area.data()), 0);
        EXPECT_EQ(type, READ_FILE);
        EXPECT_STREQ(area.data(), "a.txt");
        ASSERT_EQ(c->receiveMessage(type, area.data()), 0);
        EXPECT_EQ(type, READ_FILE_AS_IS);
        EXPECT_EQ(area.data(), longName);
        ASSERT_EQ(c->receiveMessage(type, area.data()), 0);
        EXPECT_EQ(type, END_OF_RESPONSE);
        expectClean(peer);
    }
}

// The time-out is about silence, but a stretch of it that brings less than 1 KiB and not the
// rest of the message ends the read: a server that drips a message, a byte at a time with
// pauses shorter than the time-out, ends as too slow (with what came, in how long), within a
// bound of that time-out; a silent one as timed out.
TEST_F(LPDProtocolTest, DrippedOrMissingMessagesEndWithinTheTimeOut)
{
    const long timeout = seamTimeout;
    Socket::setSelectTimeout(timeout);
    const std::string header = bytes("00 00 00 01 00 00 03 E8 0A 00"); // 1000 bytes follow
    // Far shorter than the time-out, so that a peer's late turn does not make it silence; long
    // enough that the header's 10 bytes do not all come within one stretch.
    const int pause = static_cast<int>(timeout / 6);
    struct Row {
        const char* what;
        bool headerWhole; // the header is sent at once, the text dripped
        bool silent;      // nothing is sent at all
        LPDFailure cause;
        long most; // of the message's bytes, at most this many came
    };
    const Row rows[] = {
        {"silent server", false, true, LPDFailure::timedOut, 0},
        {"header dripped", false, false, LPDFailure::tooSlow, 9},
        {"text dripped", true, false, LPDFailure::tooSlow, 999},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Peer peer([&](Peer& p, int) {
            std::string drip = row.headerWhole ? std::string(1000, 'x') : header;
            if (row.headerWhole) {
                p.send(header);
                p.expect(bytes("00"), "ack of header");
            }
            // A byte a pause, for far longer than the time-out, unless the test ends first.
            for (size_t i = 0; !row.silent && i < 40 && !p.releasedWithin(pause); ++i)
                p.send(drip.substr(i, 1));
            p.stall();
        });
        Client c(peer.port());
        LPDMessage_t type;
        char area[LPDProtocol::nameAreaSize];
        if (row.headerWhole) {
            ASSERT_EQ(c->receiveMessage(type, area), 0);
        }
        std::vector<char> text(1000);
        const auto start = std::chrono::steady_clock::now();
        const int rc =
            row.headerWhole ? c->receiveBuffer(text.data(), 1000) : c->receiveMessage(type, area);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        EXPECT_EQ(rc, 316);
        EXPECT_EQ(c->lastFailure(), row.cause);
        if (row.cause == LPDFailure::tooSlow) {
            EXPECT_GE(c->slowRead().bytes, 1);
            EXPECT_LE(c->slowRead().bytes, row.most);
            EXPECT_EQ(c->slowRead().timeoutMilliseconds, timeout);
        }
        EXPECT_LT(took, 3 * timeout) << "the time-out applied to each receive, not the message";
        expectClean(peer);
    }
}

// A peer that keeps sending steadily, far longer than the time-out but more than 1 KiB in each
// stretch of it, is read to the end: a text by the client (into its area or piece by piece),
// and a file and a blocks upload by the server side. A short message dripped within one stretch
// arrives too.
TEST_F(LPDProtocolTest, SteadySendersOutlastTheTimeOut)
{
    const long timeout = seamTimeout;
    Socket::setSelectTimeout(timeout);
    const std::string text = pattern(128 * 1024);
    // 2 KiB every 40 ms: about 100 KiB a stretch, 2.6 s in all.
    const size_t step = 2048;
    auto sendSteadily = [&](Peer& p, const std::string& data) {
        for (size_t at = 0; at < data.size(); at += step) {
            p.send(data.substr(at, step));
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    };
    for (bool pieces : {false, true}) {
        SCOPED_TRACE(pieces ? "piece by piece" : "into the area");
        Peer peer([&](Peer& p, int) {
            p.send(bytes("00 00 00 01") + Peer::wireInt(static_cast<long>(text.size())) +
                   bytes("0A 00"));
            p.expect(bytes("00"), "ack of header");
            sendSteadily(p, text);
            p.expect(bytes("00"), "ack of text");
        });
        Client c(peer.port());
        LPDMessage_t type;
        char area[LPDProtocol::nameAreaSize];
        ASSERT_EQ(c->receiveMessage(type, area), 0);
        const auto start = std::chrono::steady_clock::now();
        std::string received;
        if (pieces) {
            auto sink = [](void* into, const char* data, long length) {
                static_cast<std::string*>(into)->append(data, static_cast<size_t>(length));
                return true;
            };
            EXPECT_EQ(c->receiveBuffer(static_cast<long>(text.size()), sink, &received), 0);
        } else {
            received.resize(text.size());
            EXPECT_EQ(c->receiveBuffer(received.data(), static_cast<long>(text.size())), 0);
        }
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        EXPECT_GT(took, timeout) << "the text took longer than the time-out";
        EXPECT_TRUE(received == text);
        expectClean(peer);
    }

    // The server side: a data file to disk, and data blocks, each sent steadily.
    TempFile onDisk("", "disk");
    TempFile blocks("", "blocks");
    int diskRc = -1, blocksRc = -1;
    Peer peer([&](Peer& p, int) {
        LPDProtocol& s = p.protocol();
        char* name = nullptr;
        char* data = nullptr;
        long length = 0;
        diskRc = s.receiveDataFile(onDisk.path.c_str(), name, data, length);
        delete[] name;
        name = nullptr;
        blocksRc = s.receiveDataFile(blocks.path.c_str(), name, data, length);
        delete[] name;
    });
    Client c(peer.port());
    const std::string header =
        bytes("03") + Peer::wireInt(static_cast<long>(text.size())) + " f.txt\n";
    ASSERT_EQ(c.socket->send(header.data(), static_cast<int>(header.size())),
              static_cast<int>(header.size()));
    ASSERT_EQ(c->receiveAck(), 0);
    for (size_t at = 0; at < text.size(); at += step) {
        ASSERT_EQ(c.socket->send(text.data() + at, static_cast<int>(step)), static_cast<int>(step));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    ASSERT_EQ(c->receiveAck(), 0);
    ASSERT_EQ(c->sendReceiveDataBlocks("b.txt"), 0);
    // One block of the whole text, its bytes spread out.
    const std::string block = Peer::wireInt(static_cast<long>(text.size())) + " " + text;
    for (size_t at = 0; at < block.size(); at += step) {
        const size_t n = std::min(step, block.size() - at);
        ASSERT_EQ(c.socket->send(block.data() + at, static_cast<int>(n)), static_cast<int>(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    ASSERT_EQ(c->receiveAck(), 0);
    ASSERT_EQ(c->sendDataBlock(nullptr, 0), 0);
    expectClean(peer);
    EXPECT_EQ(diskRc, 0);
    EXPECT_EQ(blocksRc, 0);
    EXPECT_TRUE(onDisk.read() == text);
    EXPECT_TRUE(blocks.read() == text);

    // A message shorter than 1 KiB, dripped within one stretch of the time-out, arrives.
    {
        const std::string header10 = bytes("00 00 00 01 00 00 00 05 0A 00");
        Peer dripper([&](Peer& p, int) {
            for (char byte : header10) {
                p.send(std::string(1, byte));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            p.expect(bytes("00"), "ack of header");
        });
        Client d(dripper.port());
        LPDMessage_t type;
        char area[LPDProtocol::nameAreaSize];
        EXPECT_EQ(d->receiveMessage(type, area), 0);
        EXPECT_EQ(type, WRITE_OUT);
        EXPECT_EQ(dataLength(area), 5);
        expectClean(dripper);
    }
}

TEST_F(LPDProtocolTest, RefusedOrUnansweredFramesEndWith316)
{
    Socket::setSelectTimeout(seamTimeout);
    // A refusal where an acknowledgement belongs.
    {
        Peer peer([](Peer& p, int) {
            p.expect(bytes("02 0A"), "receive-job");
            p.send(bytes("01"));
        });
        Client c(peer.port());
        EXPECT_EQ(c->sendReceiveJob(), 316);
        expectClean(peer);
    }
    // A server that stops answering mid-exchange.
    {
        Peer peer([](Peer& p, int) {
            p.expect(bytes("02 0A"), "receive-job");
            p.stall();
        });
        Client c(peer.port());
        EXPECT_EQ(c->sendReceiveJob(), 316);
        expectClean(peer);
    }
    // A negative length to receive, and data that stops coming.
    {
        Peer peer([](Peer& p, int) {
            p.expect(bytes("01"), "refusal of a negative length");
            p.send("abc");
            p.stall();
        });
        Client c(peer.port());
        char out[16];
        EXPECT_EQ(c->receiveBuffer(out, -1), 316);
        EXPECT_EQ(c->receiveBuffer(out, 10), 316);
        expectClean(peer);
    }
}

// Frames from a broken client are refused by the server side before any length is used.
TEST_F(LPDProtocolTest, ServerSideRefusesBadLengths)
{
    Socket::setSelectTimeout(seamTimeout);
    struct Row {
        const char* what;
        std::string frames;
        bool dataFile; // received as a data file (into memory), else as a control file
        int result;
    };
    const Row rows[] = {
        {"negative control file", bytes("02 FF FF FF FF 20") + "cfa\n", false, 316},
        {"huge control file", bytes("02 7F FF FF FF 20") + "cfa\n", false, 316},
        {"not a control file", bytes("03 00 00 00 01 20") + "cfa\n", false, 316},
        {"short header", bytes("02 00"), false, 316},
        {"oversize data file",
         bytes("03") + Peer::wireInt(LPDProtocol::maxDataLength + 1) + " big\n", true, 316},
        {"negative data file", bytes("03 FF FF FF FF 20") + "neg\n", true, 316},
        {"unknown transfer type", bytes("05 00 00 00 01 20") + "x\n", true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int result = -1;
        Peer peer([&](Peer& p, int) {
            char* text = reinterpret_cast<char*>(1);
            char* name = reinterpret_cast<char*>(1);
            long length = -1;
            result = row.dataFile ? p.protocol().receiveDataFile(nullptr, name, text, length)
                                  : p.protocol().receiveControlFile(text);
            if (text != nullptr || (row.dataFile && name != nullptr))
                p.fail("text handed out");
        });
        Client c(peer.port());
        c.socket->send(row.frames.data(), static_cast<int>(row.frames.size()));
        // Nothing more comes: a header cut short is refused without waiting for the rest.
        winsock::shutdown(c.socket->getDescriptor(), SD_SEND);
        char answer = 0;
        EXPECT_EQ(c.socket->selectAndReceive(&answer, 1), 1);
        EXPECT_EQ(answer, 0x01);
        expectClean(peer);
        EXPECT_EQ(result, row.result);
    }

    // Blocks: a huge block length is refused, the file keeps what came before.
    TempFile target("", "blk");
    int result = -1;
    Peer peer([&](Peer& p, int) {
        char *name = nullptr, *data = nullptr;
        long total = 0;
        result = p.protocol().receiveDataFile(target.path.c_str(), name, data, total);
    });
    Client c(peer.port());
    ASSERT_EQ(c->sendReceiveDataBlocks("stdin"), 0);
    ASSERT_EQ(c->sendDataBlock("abc", 3), 0);
    const std::string huge = bytes("7F FF FF F0 20");
    c.socket->send(huge.data(), 5);
    char answer = 0;
    EXPECT_EQ(c.socket->selectAndReceive(&answer, 1), 1);
    EXPECT_EQ(answer, 0x01);
    expectClean(peer);
    EXPECT_EQ(result, 316);
    EXPECT_EQ(target.read(), "abc");
}

// The server side takes the same frames in any segmentation too: a header in pieces, a header
// together with the content after it.
TEST_F(LPDProtocolTest, ServerSideReadsAnySegmentation)
{
    const std::string request = "zC\x07\n";
    const std::string stream = bytes("02 0A") + bytes("02") + Peer::wireInt(4) + " cfa\n" +
                               request + bytes("00") + bytes("03") + Peer::wireInt(5) +
                               " up.bin\n" + "12345" + bytes("04") + "stdin\n" +
                               bytes("00 00 00 03 20") + "abc" + bytes("00 00 00 00 20");
    TempFile blocks("", "blk");
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < stream.size(); ++i)
        everyByte.push_back(i);
    const std::vector<size_t> cutsOf[] = {{}, {1, 4, 9, 15}, everyByte};
    for (const std::vector<size_t>& cuts : cutsOf) {
        SCOPED_TRACE(cuts.size());
        std::string gotRequest, gotName, gotData, blocksName;
        Peer peer([&](Peer& p, int) {
            LPDProtocol& s = p.protocol();
            int command = 0;
            char* text = nullptr;
            if (s.receiveLPDCommand(command) != 0 || command != 2 ||
                s.receiveControlFile(text) != 0)
                return p.fail("request");
            gotRequest.assign(text, request.size());
            delete[] text;
            char *name = nullptr, *data = nullptr;
            long length = 0;
            if (s.receiveAck() != 0 || s.receiveDataFile(nullptr, name, data, length) != 0)
                return p.fail("data file");
            gotName = name;
            gotData.assign(data, length);
            delete[] name;
            delete[] data;
            if (s.receiveDataFile(blocks.path.c_str(), name, data, length) != 0)
                return p.fail("blocks");
            blocksName = name;
            delete[] name;
        });
        Client c(peer.port());
        size_t from = 0;
        for (size_t cut : cuts) {
            c.socket->send(stream.data() + from, static_cast<int>(cut - from));
            from = cut;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        c.socket->send(stream.data() + from, static_cast<int>(stream.size() - from));
        expectClean(peer);
        EXPECT_EQ(gotRequest, request);
        EXPECT_EQ(gotName, "up.bin");
        EXPECT_EQ(gotData, "12345");
        EXPECT_EQ(blocksName, "stdin");
        EXPECT_EQ(blocks.read(), "abc");
    }
}

// A refused message is named in the error log, and the scope of the frame it belongs to is
// traced under its group tag.
TEST_F(LPDProtocolTest, RefusalsAreTraced)
{
    TempWorkspace ws;
    ws.setEnv("XN_REGISTRY", ws.path("registry").c_str());
    ws.setEnv("XNBASE", ws.dir().c_str());
    ws.write("trace.cfg", "enabled=1\nlog-functions=1\nlog-trace-groups=LP17\n");
    CTrace process;
    Peer peer([](Peer& p, int) {
        p.send(bytes("00 00 00 07"));
        p.expect(bytes("01"), "refusal");
    });
    Client c(peer.port());
    LPDMessage_t type;
    char area[LPDProtocol::nameAreaSize];
    EXPECT_EQ(c->receiveMessage(type, area), 316);
    expectClean(peer);
    CTrace::setFlags(0);
    EXPECT_NE(
        ws.read("error.log").find("Invalid msg received in LPDProtocol::receiveMessage(), msg=7"),
        std::string::npos);
    const std::string traced = ws.read("trace.log");
    EXPECT_NE(traced.find("LP17 > int LPDProtocol::receiveMessage("), std::string::npos) << traced;
    EXPECT_EQ(traced.find("LP04"), std::string::npos) << traced;
}

} // namespace
