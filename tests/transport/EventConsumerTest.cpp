/*
 * Drives EventConsumer against a simulator process whose event daemon listens on the port just
 * above the simulator's. The fixture starts a simulator whose daemon takes an empty send. connect
 * builds a consumer from a binding text and caps each of its receives at 20 seconds. The tests
 * cover registration, decoding of received events, malformed frames, how the daemon's port is
 * found and failures to connect. fillEvent is also tested alone on plain lists of texts.
 */
#include "EventConsumer.h"

#include "AttributeString.h"
#include "ClosedPort.h"
#include "EventFrames.h"
#include "FaultHooks.h"
#include "ScopedEnv.h"
#include "SimpleList.h"
#include "SimulatorProcess.h"
#include "TempWorkspace.h"
#include "ThinBinding.h"
#include "WinSock.h"
#include "XnEvent.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

using EventFrames::frame;

// The entry marking where inserts end and attributes begin; it is matched anywhere inside an
// entry's text.
const char* const insertsEnd = "1.3.57.0.4.3.3.0.1";

class EventConsumerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The daemon takes the port above the simulator's free one; try again when another
        // process holds it.
        for (int attempt = 0; attempt < 5; ++attempt) {
            sim = std::make_unique<SimulatorProcess>();
            // A simulator is kept only when it starts and an empty send to its daemon returns 0;
            // otherwise a fresh one is tried, up to five times.
            if (sim->start() && EventFrames::send(*sim, "") == 0)
                return;
        }
        // After five attempts the test fails in SetUp, and sim holds the last attempt.
        FAIL() << "no simulator with an event daemon";
    }

    std::unique_ptr<EventConsumer> connect(const std::string& bindingText, int& rc, Str& message)
    {
        ThinBinding binding{Str(bindingText.c_str())};
        int descriptor = -1;
        auto consumer = std::make_unique<EventConsumer>(rc, descriptor, message, &binding);
        // The descriptor is only checked and given a receive time-out when the consumer connected;
        // SO_RCVTIMEO makes a blocked read return after 20 seconds.
        if (rc == 0) {
            EXPECT_GE(descriptor, 0);
            // A safety net: a consumer waiting for a frame that never comes fails, not hangs.
            timeval limit{20, 0};
            setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        }
        return consumer;
    }

    std::unique_ptr<SimulatorProcess> sim;
};

TEST_F(EventConsumerTest, RegistersReceivesEventsAndUnregisters)
{
    int rc = -1;
    Str message;
    auto consumer = connect(sim->binding(), rc, message);
    ASSERT_EQ(rc, 0) << message.ptr();

    // The first registration goes out with port 0, as the log line checks, and the daemon's answer
    // is then acknowledged.
    ASSERT_EQ(consumer->registerServer("srv1", 1), 0);
    EXPECT_NE(sim->waitForLog("event register srv1 flag 1 port 0"), "");
    EXPECT_NE(sim->waitForLog("event acknowledged 0"), "");
    // Once a port is assigned, registrations go over connections of their own.
    ASSERT_EQ(consumer->registerServer("srv2", 0), 0);
    // The later registration carries port 40001, the port the first one was assigned.
    EXPECT_NE(sim->waitForLog("event register srv2 flag 0 port 40001"), "");
    // A result of 1 is a refusal by the daemon, as opposed to 0 for success.
    EXPECT_EQ(consumer->registerServer("refused-srv", 1), 1);

    // 40000 bytes is more than the 32767 that one entry piece holds, so this message has to cross
    // entry pieces.
    const std::string longMessage(40000, 'm');
    // Three frames in one send: the first with inserts, the marker and attributes, the second with
    // a long header, and the third carrying the long message.
    const std::string frames =
        frame({"1.3.57.0.4.2.1", "Job %1 on %2 printed", "job7", "srv1", insertsEnd,
               "1.0.10175.1.3.1.1.4.1.14 = \"done\"", "name = a b"}) +
        frame({"1.3.57.0.4.2.2", "Printer paused", "p1"}, true) +
        frame({"1.3.57.0.4.2.3", longMessage});
    ASSERT_EQ(EventFrames::send(*sim, frames), 1);

    XnEvent event;
    ASSERT_EQ(consumer->receiveEvent(event), 0);
    EXPECT_TRUE(event.isValid());
    EXPECT_STREQ(event.getEventOid().ptr(), "1.3.57.0.4.2.1");
    EXPECT_STREQ(event.getMessageText().ptr(), "Job %1 on %2 printed");
    // Inserts are the entries between the message and the marker (job7, srv1) and are numbered
    // from 1, so insert 2 is srv1.
    ASSERT_EQ(event.getNumInserts(), 2);
    Str insert;
    EXPECT_EQ(event.getEventInsert(2, insert), 0);
    EXPECT_STREQ(insert.ptr(), "srv1");
    // Two attributes follow the marker. The first is read as name and value; the second, "name = a
    // b", counts two values.
    ASSERT_EQ(event.getNumAttributes(), 2);
    AttributeString attribute;
    EXPECT_EQ(event.getAttribute(1, attribute), 0);
    EXPECT_STREQ(attribute.getName().ptr(), "1.0.10175.1.3.1.1.4.1.14");
    Str value;
    EXPECT_EQ(attribute.getNthValue(1, value), 0);
    EXPECT_STREQ(value.ptr(), "done");
    EXPECT_EQ(event.getAttribute(2, attribute), 0);
    EXPECT_EQ(attribute.getNumValues(), 2);

    ASSERT_EQ(consumer->receiveEvent(event), 0);
    EXPECT_STREQ(event.getEventOid().ptr(), "1.3.57.0.4.2.2");
    // Without a marker, every entry after the message is an insert, so "p1" is one insert and
    // there are no attributes.
    EXPECT_EQ(event.getNumInserts(), 1);
    EXPECT_EQ(event.getNumAttributes(), 0);

    ASSERT_EQ(consumer->receiveEvent(event), 0);
    EXPECT_EQ(event.getMessageText().numBytes(), 40000);
    EXPECT_EQ(event.getMessageText(), longMessage.c_str());
    EXPECT_EQ(event.getNumInserts(), 0);

    // Unregistration sends the assigned port 40001, as the log shows; the server that was refused
    // gets 1 again.
    EXPECT_EQ(consumer->unregisterServer("srv1"), 0);
    EXPECT_NE(sim->waitForLog("event unregister srv1 port 40001"), "");
    EXPECT_EQ(consumer->unregisterServer("refused-srv"), 1);
}

// A frame that is no event fails alone: the consumer reads the next one.
TEST_F(EventConsumerTest, MalformedFramesFailAndTheNextEventArrives)
{
    int rc = -1;
    Str message;
    auto consumer = connect(sim->binding(), rc, message);
    ASSERT_EQ(rc, 0) << message.ptr();
    ASSERT_EQ(consumer->registerServer("srv1", 1), 0);

    using EventFrames::be16;
    // The five frames are: an identifier alone, no entries at all, an entry length of 90 past the
    // frame's end, a single byte left where a length should be, and a good event.
    const std::string frames = frame({"1.3.57.0.4.2.1"}) + frame({}) +
                               EventFrames::rawFrame(be16(3) + "oid" + be16(90) + "cut") +
                               EventFrames::rawFrame(be16(3) + "oid" + std::string(1, '\0')) +
                               frame({"1.3.57.0.4.2.9", "after"});
    ASSERT_EQ(EventFrames::send(*sim, frames), 1);
    XnEvent event;
    // The names follow the order of the four bad frames; each returns -1 and leaves the event
    // invalid.
    for (const char* bad : {"one entry", "no entries", "entry past the frame", "cut length"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(consumer->receiveEvent(event), -1);
        EXPECT_FALSE(event.isValid());
    }
    // The good frame after the four bad ones is still read whole.
    ASSERT_EQ(consumer->receiveEvent(event), 0);
    EXPECT_STREQ(event.getMessageText().ptr(), "after");
}

// Inserts run up to the first entry that holds the marker anywhere in its text; the entries
// after it are attributes.
TEST(EventConsumerFill, InsertsEndAtTheEntryHoldingTheMarker)
{
    struct Row {
        const char* name;
        std::vector<std::string> texts;
        std::vector<std::string> inserts;
        // The number of entries after the marker's entry, a later marker included.
        int attributes;
    };
    const std::string inside = std::string("end ") + insertsEnd + " of inserts";
    const Row rows[] = {
        {"identifier and message only", {"oid", "msg"}, {}, 0},
        {"no marker", {"oid", "msg", "a", "b"}, {"a", "b"}, 0},
        {"marker alone", {"oid", "msg", "a", insertsEnd, "x = 1"}, {"a"}, 1},
        {"marker inside a text", {"oid", "msg", "a", inside, "x = 1", "y = 2"}, {"a"}, 2},
        {"marker first", {"oid", "msg", insertsEnd, "x = 1", insertsEnd}, {}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SimpleList<Str> texts;
        for (const std::string& t : row.texts)
            texts.insert(Str(t.c_str()));
        XnEvent event;
        // The first text becomes the identifier and the second the message; the rest are split at
        // the marker.
        ASSERT_EQ(EventConsumer::fillEvent(texts, event), 0);
        EXPECT_TRUE(event.isValid());
        EXPECT_STREQ(event.getEventOid().ptr(), "oid");
        EXPECT_STREQ(event.getMessageText().ptr(), "msg");
        std::vector<std::string> inserts;
        Str insert;
        for (int n = 1; n <= event.getNumInserts(); ++n) {
            event.getEventInsert(n, insert);
            inserts.emplace_back(insert.ptr());
        }
        EXPECT_EQ(inserts, row.inserts);
        EXPECT_EQ(event.getNumAttributes(), row.attributes);
    }
}

TEST_F(EventConsumerTest, FindsTheDaemonPort)
{
    TempWorkspace ws;
    const std::string services = ws.path("services");
    // The daemon is expected one port above the simulator's request port.
    const std::string daemon = std::to_string(sim->port() + 1);
    const std::string requestPort = sim->portText();
    WinSockUseServicesFile(services.c_str());
    ScopedEnv noNamespace("XNNAMESP", "/.:/nowhere/in/particular");
    // In the first row the service file lists xneventd for udp before the tcp line, which has an
    // alias and a trailing comment; the tcp entry is the one that must lead to the daemon.
    const struct {
        const char* what;
        std::string services;
        const char* socket; // "XN_SOCKET"; null: unset
        int rc;
    } rows[] = {
        // No port in the binding and none configured: the service "xneventd".
        {"service",
         "# test services\nxnother 1/tcp\nxneventd " + daemon + "/udp\nxneventd " + daemon +
             "/tcp lumaevents # events\n",
         nullptr, 0},
        // "XN_SOCKET" names the request port; the daemon is above it.
        {"XN_SOCKET", "xneventd2 1/tcp\n", requestPort.c_str(), 0},
        {"no service", "xneventd2 1/tcp\n", nullptr, 451},
    };
    for (const auto& row : rows) {
        // The services file is rewritten for each row before connecting.
        std::ofstream(services, std::ios::trunc) << row.services;
        // A null row.socket unsets XN_SOCKET.
        ScopedEnv socket("XN_SOCKET", row.socket);
        int rc = -1;
        Str message;
        // The binding names a host but no port, so the port must come from XN_SOCKET or the
        // services file.
        auto consumer = connect("FSTA127.0.0.1:", rc, message);
        EXPECT_EQ(rc, row.rc) << row.what << ": " << message.ptr();
        // On success, a registration that goes through shows the right port was found. With no
        // service, rc is 451 and the message mentions the event service.
        if (row.rc == 0)
            EXPECT_EQ(consumer->registerServer("srv1", 1), 0) << row.what;
        else
            EXPECT_NE(std::string(message.ptr()).find("event service"), std::string::npos)
                << message.ptr();
    }
    WinSockUseServicesFile(nullptr);
}

TEST_F(EventConsumerTest, ConnectFailureNamesThePort)
{
    // Nothing listens on closedPort(), and the binding names the port below it, so the consumer
    // tries that port itself and fails with 452.
    const int port = closedPort();
    int rc = -1;
    Str message;
    auto consumer = connect("FSTA127.0.0.1:" + std::to_string(port - 1), rc, message);
    EXPECT_EQ(rc, 452);
    EXPECT_NE(std::string(message.ptr()).find(std::to_string(port)), std::string::npos)
        << message.ptr();
    // A consumer whose connect failed still answers -1 to receive and to register.
    XnEvent event;
    EXPECT_EQ(consumer->receiveEvent(event), -1);
    EXPECT_EQ(consumer->registerServer("srv1", 1), -1);

    // 256 is not a valid address byte, so the binding itself fails, with 450.
    consumer = connect("FSTA256.1.1.1:6874", rc, message);
    EXPECT_EQ(rc, 450);

    // A socket that cannot be made names the daemon's port too, its text whole.
    PlatformFailNext("winsock.socket", WSAEMFILE);
    consumer = connect("FSTA127.0.0.1:" + std::to_string(port - 1), rc, message);
    PlatformClearFailures();
    EXPECT_EQ(std::string(message.ptr()),
              "No socket could be created (" + std::to_string(port) + ").");
}

} // namespace
