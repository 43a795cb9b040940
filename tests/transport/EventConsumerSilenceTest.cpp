// The event channel's waits that end by the time-out (a connect never accepted, the answer to
// a registration, the rest of a frame once begun), shortened through the sockets' select
// time-out, against daemons of the tests' own on 127.0.0.1 that fall silent until the test is
// done with the consumer. A wait that outlasts its time-out by far ends by this test's own CTest
// time-out and fails, instead of passing late.
#include "EventConsumer.h"

#include "EventFrames.h"
#include "LpdTestPeer.h"
#include "SeamTimeout.h"
#include "Socket.h"
#include "ThinBinding.h"
#include "UnacceptedPort.h"
#include "XnEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using EventFrames::frame;

// The sockets' select time-out, short for one test.
struct ShortTimeout {
    explicit ShortTimeout(long milliseconds) { Socket::setSelectTimeout(milliseconds); }
    ~ShortTimeout() { Socket::setSelectTimeout(saved); }
    long saved = Socket::getSelectTimeout();
};

const long timeoutMs = 300;

// A consumer of a test-owned daemon: the daemon's port is the binding's plus one.
std::unique_ptr<EventConsumer> consumerOf(int daemonPort, int& rc)
{
    ThinBinding binding{Str(("FSTA127.0.0.1:" + std::to_string(daemonPort - 1)).c_str())};
    int descriptor = -1;
    Str message;
    return std::make_unique<EventConsumer>(rc, descriptor, message, &binding);
}

// A daemon that takes a registration and then answers part of it, or nothing, and falls
// silent: the wait ends by the time-out as a refusal.
TEST(EventConsumerSilence, AnUnansweredRegistrationIsRefusedByTheTimeOut)
{
    using EventFrames::be16;
    ShortTimeout shortTimeout(timeoutMs);
    const struct {
        const char* what;
        std::string answer;
    } rows[] = {
        {"no answer", ""},
        {"status only", std::string(1, '\0')},
        {"status and part of the port", std::string(2, '\0')},
        {"status and all but the last byte", std::string(3, '\0')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LpdTestPeer daemon([&](LpdTestPeer& p, int) {
            p.expect("\x05" + be16(4) + "srv1" + "\x01" + be16(0), "registration");
            p.send(row.answer);
            p.stall();
        });
        int rc = -1;
        auto consumer = consumerOf(daemon.port(), rc);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(consumer->registerServer("srv1", 1), 1);
        daemon.release();
        for (const std::string& failure : daemon.finish())
            ADD_FAILURE() << failure;
    }

    // An unregistration goes over a connection of its own; its answer is waited for as long.
    LpdTestPeer daemon(
        [&](LpdTestPeer& p, int connection) {
            if (connection == 1) {
                p.expect("\x06" + be16(4) + "srv1" + be16(0), "unregistration");
                p.stall();
            }
        },
        2);
    int rc = -1;
    auto consumer = consumerOf(daemon.port(), rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(consumer->unregisterServer("srv1"), 1);
    daemon.release();
    for (const std::string& failure : daemon.finish())
        ADD_FAILURE() << failure;
}

// Once a frame has begun, the rest must come before the daemon falls silent for the time-out;
// a frame that stops anywhere inside is a failure, not a wait without end.
TEST(EventConsumerSilence, AFrameThatStopsInsideFails)
{
    ShortTimeout shortTimeout(timeoutMs);
    const std::string whole = frame({"1.3.57.0.4.2.1", "message", "insert"});
    const std::string longOne = frame({"1.3.57.0.4.2.1", "message"}, true);
    const struct {
        const char* what;
        std::string sent;
    } rows[] = {
        {"one byte of the header", whole.substr(0, 1)},
        {"the short header", whole.substr(0, 3)},
        {"part of the long length", longOne.substr(0, 5)},
        {"half the body", whole.substr(0, whole.size() / 2)},
        {"all but the last byte", whole.substr(0, whole.size() - 1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LpdTestPeer daemon([&](LpdTestPeer& p, int) {
            p.send(row.sent);
            p.stall();
        });
        int rc = -1;
        auto consumer = consumerOf(daemon.port(), rc);
        ASSERT_EQ(rc, 0);
        XnEvent event;
        EXPECT_EQ(consumer->receiveEvent(event), -1);
        EXPECT_FALSE(event.isValid());
        daemon.release();
        for (const std::string& failure : daemon.finish())
            ADD_FAILURE() << failure;
    }
}

// Waiting for the next event is the channel's purpose: an idle daemon, silent for longer than
// the time-out, still delivers; so does one that pauses inside a frame for far less than it.
TEST(EventConsumerSilence, IdleWaitsHaveNoTimeOut)
{
    ShortTimeout shortTimeout(seamTimeout);
    const std::string whole = frame({"1.3.57.0.4.2.1", "after a while"});
    LpdTestPeer daemon([&](LpdTestPeer& p, int) {
        if (p.releasedWithin(3 * seamTimeout / 2))
            return;
        p.send(whole);
        if (p.releasedWithin(3 * seamTimeout / 2))
            return;
        p.send(whole.substr(0, 4));
        if (p.releasedWithin(100))
            return;
        p.send(whole.substr(4));
        p.stall();
    });
    int rc = -1;
    auto consumer = consumerOf(daemon.port(), rc);
    ASSERT_EQ(rc, 0);
    for (int n = 0; n < 2; ++n) {
        XnEvent event;
        ASSERT_EQ(consumer->receiveEvent(event), 0) << n;
        EXPECT_STREQ(event.getMessageText().ptr(), "after a while");
    }
    daemon.release();
    for (const std::string& failure : daemon.finish())
        ADD_FAILURE() << failure;
}

// A daemon that never accepts the connection costs one time-out, and the failure names the
// port.
TEST(EventConsumerSilence, AnUnacceptedConnectFailsByTheTimeOut)
{
    ShortTimeout shortTimeout(timeoutMs);
    const UnacceptedPort daemon;
    ASSERT_NE(daemon.port(), 0);
    ThinBinding binding{Str(("FSTA127.0.0.1:" + std::to_string(daemon.port() - 1)).c_str())};
    int rc = -1, descriptor = -1;
    Str message;
    EventConsumer consumer(rc, descriptor, message, &binding);
    EXPECT_EQ(rc, 452);
    EXPECT_NE(std::string(message.ptr()).find(std::to_string(daemon.port())), std::string::npos)
        << message.ptr();
}

} // namespace
