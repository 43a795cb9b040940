#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
    } cases[] = {{25, "2"}, {28, "ncacn_ip_tcp:srv[5]"}, {29, " 4 "}, {7, ""}};
    int connection = 0;
    for (const Case& c : cases) {
        ++connection;
        Exchange answer = ask(sim, probe(c.command));
        EXPECT_EQ(answer.rc, 0) << c.command;
        EXPECT_EQ(answer.out, c.out) << c.command;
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

} // namespace
