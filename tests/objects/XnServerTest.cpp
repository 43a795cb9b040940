// The server object: its access-control name, its shutdown request (also on a worker), and the
// process-wide switch that keeps unreturned requested attributes out of found servers.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "FindFixture.h"
#include "ObjectItems.h"
#include "XnServer.h"

namespace
{

// Shared by the test thread and the command callback: finalState is written under the lock, and
// the condition variable wakes the test that waits for it.
struct Done {
    std::mutex lock;
    std::condition_variable changed;
    int finalState = 0;
};

// Called for each state change of the shutdown command; it records only state 3 as final, but
// wakes waiters on every call so they can recheck.
int onCommand(void* data, int state)
{
    auto* done = static_cast<Done*>(data);
    std::lock_guard<std::mutex> hold(done->lock);
    if (state == 3)
        done->finalState = 3;
    done->changed.notify_all();
    return 0;
}

} // namespace

// Unlike the queue, the server's name is built from its own object name alone; the argument
// "other" never appears in it.
TEST(XnServer, AclNameIgnoresTheServerArgument)
{
    XnServer server(Str("127.0.0.1"), Str("6874"));
    server.setObjectName(Str("s1"));
    Str name;
    server.getAclName(Str("other"), name);
    EXPECT_STREQ(name.ptr(), "/.:/subsys/xn/servers/srvr_objs/s1");
}

TEST(XnServer, ShutdownSendsMessageThenOptionAndRunsOnAWorker)
{
    FindFixture fixture;
    ASSERT_TRUE(fixture.start());
    // The simulator answers command 17 with the single line "shut down".
    fixture.simulator().setScript("rule command 17\n  out shut down\\n\n");
    XnServer server;
    server.setObjectName(Str("s1"));
    ASSERT_EQ(server.createAttribute(Str("1.0.10175.1.3.0.5 = 'going down'")), 0);
    ASSERT_EQ(server.createAttribute(Str("1.3.57.0.4.3.3.999.9 = 1.2.840.113554.1.1.6.213.0")), 0);
    Str message;
    ASSERT_EQ(server.shutdown(message, 0), 0) << message.ptr();
    // On the shut-down server, create is expected to return 4.
    EXPECT_EQ(server.create(message), 4);

    Done done;
    server.setCommandCallback(onCommand, &done);
    // With a second argument of 1, shutdown returns at once and the command runs on a worker; the
    // test waits up to 60 seconds for the callback to report state 3.
    ASSERT_EQ(server.shutdown(message, 1), 0);
    {
        std::unique_lock<std::mutex> hold(done.lock);
        ASSERT_TRUE(done.changed.wait_for(hold, std::chrono::seconds(60),
                                          [&] { return done.finalState == 3; }));
    }
    int result = -1;
    // wait collects the worker's result and message, which must show success.
    server.wait(0, result, message);
    EXPECT_EQ(result, 0) << message.ptr();
    server.cancelCommand();

    // Each of the two shutdowns sent command 17, and in each the message attribute's entry comes
    // before the second attribute's, with the server named as "zOs1".
    std::vector<std::string> sent = fixture.requests(17);
    ASSERT_EQ(sent.size(), 2u);
    for (const std::string& text : sent) {
        const auto note = text.find("zx1.0.10175.1.3.0.5");
        const auto when = text.find("zx1.3.57.0.4.3.3.999.9");
        ASSERT_NE(note, std::string::npos);
        ASSERT_NE(when, std::string::npos);
        EXPECT_LT(note, when);
        EXPECT_NE(text.find("zOs1\n"), std::string::npos);
    }
}

// Two attributes are requested but the simulator returns only one: with the switch off both stay
// on the found server, with it on only the returned one.
TEST(XnServer, IgnoreSwitchKeepsOnlyReturnedAttributes)
{
    FindFixture fixture;
    ASSERT_TRUE(fixture.start());
    const AttributeString requested =
        attr("1.3.57.0.4.3.3.999.7", {"1.0.10175.1.3.3.0", "1.0.10175.1.3.0.1"});
    for (int ignore : {0, 1}) {
        XnServer::setIgnoreUnavailableAttributes(ignore);
        SimpleStorage<XnObject*> found;
        Str message;
        ASSERT_EQ(XnObject::findObjects(Str("id-oc-server"), Str("*"), attr("1.3.57.0.4.3.3.999.5"),
                                        requested, found, message, 0),
                  0)
            << message.ptr();
        ASSERT_EQ(found.getNumElems(), 1);
        XnObject* s = nullptr;
        found.getNthElem(1, s);
        EXPECT_EQ(s->getNumAttributes(), ignore ? 1 : 2) << ignore;
        EXPECT_EQ(firstValue(*s, "1.0.10175.1.3.3.0"), "s1");
        FindFixture::release(found);
    }
    // The switch is process-wide, so it is set back to off before later tests run.
    XnServer::setIgnoreUnavailableAttributes(0);
}

TEST(XnServer, IgnoreSwitchAlsoHoldsWhenTheServerListsItsOwnAttributes)
{
    FindFixture fixture;
    ASSERT_TRUE(fixture.start());
    // The server reports only its first attribute, so "absent" is never returned.
    fixture.simulator().setScript("rule command 7\n  out 1.0.10175.1.3.3.0 = s1\\n\n");
    for (int ignore : {0, 1}) {
        XnServer::setIgnoreUnavailableAttributes(ignore);
        XnServer server;
        server.setObjectName(Str("s1"));
        server.setUniqueAttribute(attr("1.3.57.0.4.3.3.999.7", {"1.0.10175.1.3.3.0", "absent"}));
        Str message;
        int count = 0;
        char* names = nullptr;
        ASSERT_EQ(server.listAttributes(nullptr, 0, 0, count, names, message), 0) << message.ptr();
        EXPECT_EQ(server.getNumAttributes(), ignore ? 1 : 2) << ignore;
        EXPECT_EQ(firstValue(server, "1.0.10175.1.3.3.0"), "s1");
        // With the switch on, "absent" is dropped and firstValue reports "<missing>"; with it off,
        // it is kept with an empty first value.
        EXPECT_EQ(firstValue(server, "absent"), ignore ? "<missing>" : "") << ignore;
    }
    XnServer::setIgnoreUnavailableAttributes(0);
}
