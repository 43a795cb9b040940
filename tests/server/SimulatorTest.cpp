#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "EventFrames.h"

#include "LPDProtocol.h"
#include "SimulatorProcess.h"
#include "TCPSocket.h"

namespace
{

// One request to the simulator through the protocol's client side, collecting the texts of
// the answer until the end message.
struct Exchange {
    int rc = -1;
    std::string out, error;
};

Exchange ask(const SimulatorProcess& sim, const std::string& text)
{
    Exchange result;
    unsigned char loopback[4] = {127, 0, 0, 1};
    int descriptor = -1;
    TCPSocket socket(descriptor, sim.port(), reinterpret_cast<char*>(loopback), 4);
    if (descriptor < 0 || socket.connect() != 0)
        return result;
    int status = 0;
    LPDProtocol protocol(status, &socket, nullptr, nullptr);
    long length = static_cast<long>(text.size());
    int rc = protocol.sendReceiveJob();
    if (rc == 0)
        rc = protocol.sendReceiveControlFile(length, "cfa");
    if (rc == 0)
        rc = protocol.sendBuffer(length, text.data());
    if (rc == 0)
        rc = protocol.sendAck();
    while (rc == 0) {
        LPDMessage_t type;
        char area[LPDProtocol::nameAreaSize];
        rc = protocol.receiveMessage(type, area);
        if (rc != 0 || type == END_OF_RESPONSE)
            break;
        int size = 0;
        std::memcpy(&size, area, 4);
        std::string data(static_cast<size_t>(size), '\0');
        if (size > 0)
            rc = protocol.receiveBuffer(data.data(), size);
        (type == WRITE_ERROR ? result.error : result.out) += data;
    }
    socket.close();
    result.rc = rc;
    return result;
}

std::string probe(int command)
{
    std::string text = "zC";
    text += static_cast<char>(command);
    text += '\n';
    text += '\0';
    return text;
}

TEST(Simulator, AnswersTheProbesAndRecordsEachRequest)
{
    SimulatorProcess sim(
        {"--locale", "2", "--dce-binding", "ncacn_ip_tcp:srv[5]", "--interface-version", "4"});
    ASSERT_TRUE(sim.start());
    struct Case {
        int command;
        const char* out;
    } cases[] = {{25, "2"}, {28, "ncacn_ip_tcp:srv[5]"}, {29, " 4 "}, {7, "s1\n"}};
    int connection = 0;
    for (const Case& c : cases) {
        ++connection;
        Exchange answer = ask(sim, probe(c.command));
        EXPECT_EQ(answer.rc, 0) << c.command;
        // A list of everything (7) answers from the sample objects, the server first.
        EXPECT_EQ(c.command == 7 ? answer.out.substr(0, 3) : answer.out, c.out) << c.command;
        EXPECT_EQ(sim.readRecord(std::to_string(connection) + ".request"), probe(c.command));
    }
    EXPECT_EQ(sim.waitForLog("request 4"), "request 4 command=7 length=5 file=4.request");
}

TEST(Simulator, WithoutADceBindingTheServerSaysSoAsErrorText)
{
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    Exchange answer = ask(sim, probe(28));
    EXPECT_EQ(answer.rc, 0);
    EXPECT_TRUE(answer.out.empty());
    EXPECT_FALSE(answer.error.empty());
}

TEST(Simulator, TheScriptChoosesTheAnswerByCommandOrText)
{
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    sim.setScript("# the first rule that holds answers\n"
                  "rule command 9\nout nine\\n\nerr \\x41\\tB\n"
                  "rule contains zNspecial\nout special\n"
                  "rule any\nout other\nend\nout never sent\n");
    EXPECT_EQ(ask(sim, probe(9)).out, "nine\n");
    EXPECT_EQ(ask(sim, probe(9)).error, "A\tB");
    EXPECT_EQ(ask(sim, std::string("zC\x03\nzNspecial\n", 14)).out, "special");
    EXPECT_EQ(ask(sim, probe(3)).out, "other");
    // A line the simulator does not understand is reported in its log.
    sim.setScript("rule any\nbogus action\n");
    ask(sim, probe(3));
    EXPECT_FALSE(sim.waitForLog("script-error").empty());
}

TEST(Simulator, ConnectFaultsRefuseTheRequest)
{
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    for (const char* fault : {"nak-job", "nak-control", "close"}) {
        sim.setScript(std::string("connect ") + fault + "\n");
        EXPECT_EQ(ask(sim, probe(7)).rc, 316) << fault;
    }
}

// A client of the simulator's ports in raw bytes, for what the library's own side never sends.
// Receives end at the safety time-out, far below the simulator's own wait for a silent peer.
class RawPeer
{
public:
    explicit RawPeer(int port, int receiveBuffer = 0) : s(::socket(AF_INET, SOCK_STREAM, 0))
    {
        timeval limit{20, 0};
        ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (receiveBuffer > 0)
            ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<unsigned short>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~RawPeer() { ::close(s); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool send(const std::string& bytes)
    {
        return connected && ::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                                static_cast<ssize_t>(bytes.size());
    }
    // Exactly count bytes, or what came before the peer closed or the time-out.
    std::string receive(size_t count)
    {
        std::string got;
        char c = 0;
        while (got.size() < count && ::recv(s, &c, 1, 0) == 1)
            got += c;
        return got;
    }
    // True once bytes wait to be received, which stay there.
    bool dataWaiting()
    {
        char c = 0;
        return ::recv(s, &c, 1, MSG_PEEK) == 1;
    }
    // True when the peer closed the connection (rather than fell silent).
    bool closedByPeer()
    {
        char c = 0;
        return ::recv(s, &c, 1, 0) == 0;
    }

private:
    int s;
    bool connected = false;
};

std::string wire32(unsigned long v)
{
    return EventFrames::be32(v);
}

TEST(Simulator, MalformedRequestsAndAbruptDisconnectsLeaveTheOtherConnectionsServed)
{
    SimulatorProcess sim({"--objects", XN_SOURCE_DIR "/standins/server/data/objects.txt"});
    ASSERT_TRUE(sim.start());
    const std::string job("\x02\x0a", 2), ack(1, '\0'), nak("\x01");
    auto control = [](unsigned long length) { return "\x02" + wire32(length) + " cfa\n"; };
    auto request = [&](const std::string& text) {
        return std::vector<std::pair<std::string, std::string>>{
            {job, ack}, {control(text.size()), ack}, {text, ack}};
    };
    // Requests the server refuses with error text: the client leaves once that message begins.
    auto refused = [&](const std::string& text) {
        auto steps = request(text);
        steps.push_back({ack, wire32(WRITE_ERROR)});
        return steps;
    };
    const std::string filterLine = "zx1.3.57.0.4.3.3.999.5 = \"";
    const std::string deepFilter =
        std::string("zC\x0c\nzpp1\n") + filterLine + std::string(300000, '(') + "\"\n";
    std::string longFilter = std::string("zC\x0c\nzpp1\n") + filterLine;
    for (int i = 0; i < 300000; ++i)
        longFilter += "a==1&&";
    longFilter += "a==1\"\n";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> steps; // sent, then expected back
        bool closedBySimulator;                                 // else the client drops it
        bool staysOpen;                                         // silent until the test ends
    } cases[] = {
        {"nothing sent", {}, false, false},
        {"no request at all", {{"GET / HTTP/1.0\r\n\r\n", nak}}, true, false},
        {"a control file of 2 GiB", {{job, ack}, {control(0x7fffffff), nak}}, true, false},
        {"a negative control file length", {{job, ack}, {control(0xffffffff), nak}}, true, false},
        {"a header cut short", {{job, ack}, {std::string("\x02\x00", 2), ""}}, false, false},
        {"a control file cut short", {{job, ack}, {control(100), ack}, {"zC", ""}}, false, true},
        {"no closing byte", request(std::string("zC\x07\n\0", 5)), false, false},
        {"gone in the middle of an answer", refused(std::string("zC\x10\nzxa = {b\n\0", 14)), false,
         false},
        {"a job query filter nested beyond reason", refused(deepFilter + '\0'), false, false},
        {"a job query filter of endless comparisons", refused(longFilter + '\0'), false, false},
    };

    std::vector<std::unique_ptr<RawPeer>> silent;
    for (const Case& c : cases) {
        auto peer = std::make_unique<RawPeer>(sim.port());
        for (const auto& [sent, expected] : c.steps) {
            ASSERT_TRUE(peer->send(sent)) << c.what;
            EXPECT_EQ(peer->receive(expected.size()), expected) << c.what;
        }
        if (c.closedBySimulator) {
            EXPECT_TRUE(peer->closedByPeer()) << c.what;
        }
        if (c.staysOpen)
            silent.push_back(std::move(peer));
        peer.reset();
        // Served as ever, whatever the last connection did.
        Exchange answer = ask(sim, probe(25));
        EXPECT_EQ(answer.rc, 0) << c.what;
        EXPECT_EQ(answer.out, "3") << c.what;
    }
}

// A registration frame as the event consumer sends it: name, flag 0 and port.
std::string registration(const std::string& name, unsigned port)
{
    return "\x05" + EventFrames::be16(static_cast<unsigned>(name.size())) + name +
           std::string(1, '\0') + EventFrames::be16(port);
}

TEST(Simulator, AnEventConnectionThatStopsReadingHoldsUpNoRegistration)
{
    // The daemon takes the port above the simulator's free one; try again when another process
    // holds it.
    std::unique_ptr<SimulatorProcess> started;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        started = std::make_unique<SimulatorProcess>();
        if (!started->start() || EventFrames::send(*started, "") != 0)
            started.reset();
    }
    ASSERT_TRUE(started) << "no simulator with an event daemon";
    SimulatorProcess& sim = *started;
    auto sleeper = std::make_unique<RawPeer>(sim.port() + 1, 4096);
    ASSERT_TRUE(sleeper->send(registration("sleeper", 0)));
    ASSERT_EQ(sleeper->receive(4).size(), 4u);
    ASSERT_TRUE(sleeper->send(std::string(1, '\0')));
    // More than the sleeper's and the daemon's socket buffers hold: the broadcast blocks.
    int reached = -2;
    std::thread broadcast(
        [&] { reached = EventFrames::send(sim, std::string(32 * 1024 * 1024, 'e')); });
    EXPECT_TRUE(sleeper->dataWaiting()); // the broadcast is under way

    RawPeer other(sim.port() + 1);
    ASSERT_TRUE(other.send(registration("other", 5)));
    EXPECT_EQ(other.receive(4), EventFrames::be32(5));

    sleeper.reset(); // the broadcast's sends now fail and it ends
    broadcast.join();
    EXPECT_GE(reached, 0); // the broadcast ended and the daemon said so
}

} // namespace
