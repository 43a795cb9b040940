// Asynchronous operations on workers against the print server simulator: callbacks in order
// with the final state 3, the status queries, wait, and cancellation of a held-back request.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FaultHooks.h"
#include "FindFixture.h"
#include "Threads.h"
#include "TempWorkspace.h"
#include "XnDocument.h"
#include "XnJob.h"
#include "XnMedium.h"
#include "XnObject.h"
#include "XnPrinter.h"

namespace
{

const auto safetyTimeout = std::chrono::seconds(60);

// What the callbacks saw, on the worker's thread; the test waits for the final state.
struct Seen {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> states;
    int finalCount = -1;

    void add(int state, int count)
    {
        std::lock_guard<std::mutex> hold(lock);
        states.push_back(state);
        if (state == 3)
            finalCount = count;
        changed.notify_all();
    }
    bool waitFor(int state)
    {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, safetyTimeout, [&] {
            for (int s : states)
                if (s == state)
                    return true;
            return false;
        });
    }
    std::vector<int> all()
    {
        std::lock_guard<std::mutex> hold(lock);
        return states;
    }
};

int onList(void* data, int state, int count)
{
    static_cast<Seen*>(data)->add(state, count);
    return 0;
}

int onCommand(void* data, int state)
{
    static_cast<Seen*>(data)->add(state, 0);
    return 0;
}

class XnObjectAsync : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }
    void TearDown() override { FindFixture::release(found); }

    FindFixture server;
    SimpleStorage<XnObject*> found;
    Seen seen;
};

} // namespace

TEST_F(XnObjectAsync, FindReportsProgressThenTheEndWithItsCount)
{
    XnMedium query;
    query.setBindingName(Str("s1"));
    query.setListCallback(onList, &seen);
    int state = -1, count = -1;
    EXPECT_EQ(query.getListCommandStatus(state, count), 3); // nothing started yet
    Str message;
    ASSERT_EQ(query.findObjects(found, message, 1, 0), 0);
    EXPECT_EQ(query.getListCommandStatus(state, count), 0);
    ASSERT_TRUE(seen.waitFor(3));
    EXPECT_EQ(seen.all(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(seen.finalCount, 5);
    int result = -1;
    EXPECT_EQ(query.wait(0, result, message), 0);
    EXPECT_EQ(result, 0) << message.ptr();
    EXPECT_EQ(found.getNumElems(), 5);
    EXPECT_EQ(query.getListCommandStatus(state, count), 0); // ended, still recorded
    query.cancelCommand();
    EXPECT_EQ(query.getListCommandStatus(state, count), 3);
    query.wait(0, result, message);
    EXPECT_EQ(result, 0); // the cancel of an ended worker changes nothing
}

static int onPrint(void* data, int state, int, int, int)
{
    static_cast<Seen*>(data)->add(state, 0);
    return 0;
}

TEST_F(XnObjectAsync, EveryStartAnswersZeroAndNoMessageUntilItsOwnEnd)
{
    TempWorkspace files;
    files.write("doc.txt", "content");
    // Each operation fails first at the server, then is started again and held back there.
    struct Case {
        const char* name;
        std::unique_ptr<XnObject> object;
        std::function<int(XnObject&, Str&)> start;
        std::function<void(XnObject&)> makeGood;
    };
    auto medium = std::make_unique<XnMedium>();
    medium->setBindingName(Str("s1"));
    medium->createAttribute(Str("1.3.57.0.4.3.3.999.5 = \"((\""));
    auto printer = std::make_unique<XnPrinter>();
    printer->setBindingName(Str("s1"));
    printer->setObjectName(Str("nosuch"));
    auto job = std::make_unique<XnJob>();
    job->createAttribute(Str("1.0.10175.1.3.1.43 = nosuch"));
    XnDocument document;
    document.setObjectName(Str(files.path("doc.txt").c_str()));
    job->appendDocument(document);
    auto paused = std::make_unique<XnPrinter>();
    paused->setBindingName(Str("s1"));
    paused->setObjectName(Str("nosuch"));

    Case cases[4];
    cases[0] = {"find", std::move(medium),
                [this](XnObject& o, Str& m) { return o.findObjects(found, m, 1, 0); },
                [](XnObject& o) { o.deleteAttribute(Str("1.3.57.0.4.3.3.999.5")); }};
    cases[1] = {"shutdown", std::move(printer),
                [](XnObject& o, Str& m) { return o.shutdown(m, 1); },
                [](XnObject& o) { o.setObjectName(Str("p1")); }};
    cases[2] = {"print", std::move(job), [](XnObject& o, Str& m) { return o.print(m, 1); },
                [](XnObject& o) { o.createAttribute(Str("1.0.10175.1.3.1.43 = p1")); }};
    cases[3] = {"pause", std::move(paused),
                [](XnObject& o, Str& m) { return o.pause(0, m, 1); },
                [](XnObject& o) { o.setObjectName(Str("p1")); }};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        XnObject& object = *c.object;
        Seen failed, held;
        auto listen = [&](Seen& seen) {
            object.setListCallback(onList, &seen);
            if (std::string(c.name) == "shutdown" || std::string(c.name) == "pause")
                object.setCommandCallback(onCommand, &seen);
            if (std::string(c.name) == "print")
                object.setPrintCallback(onPrint, &seen);
        };
        listen(failed);
        Str message;
        ASSERT_EQ(c.start(object, message), 0);
        ASSERT_TRUE(failed.waitFor(3));
        int result = 0;
        object.wait(0, result, message);
        ASSERT_EQ(result, 1);
        ASSERT_FALSE(message.isEmpty());

        c.makeGood(object);
        object.appendAttributesString(Str("xnsim-delay = 120000"));
        listen(held);
        ASSERT_EQ(c.start(object, message), 0);
        // From the start on: not the failure before it.
        object.wait(0, result, message);
        EXPECT_EQ(result, 0);
        EXPECT_STREQ(message.ptr(), "");
        ASSERT_TRUE(held.waitFor(2));
        object.wait(0, result, message);
        EXPECT_EQ(result, 0);
        EXPECT_STREQ(message.ptr(), "");
        object.cancelCommand();
        object.wait(0, result, message);
        EXPECT_EQ(result, 348);
    }
}

TEST_F(XnObjectAsync, CancelEndsAHeldBackRequestAndSaysSo)
{
    XnPrinter printer;
    printer.setBindingName(Str("s1"));
    printer.setObjectName(Str("p1"));
    printer.appendAttributesString(Str("xnsim-delay = 120000"));
    printer.setCommandCallback(onCommand, &seen);
    Str message("stale");
    ASSERT_EQ(printer.pause(0, message, 1), 0);
    EXPECT_TRUE(message.isEmpty());
    ASSERT_TRUE(seen.waitFor(2)); // the request is at the server, which holds it back

    // A second start while the worker runs is refused and starts nothing.
    Str second;
    EXPECT_EQ(printer.pause(1, second, 1), 3);
    EXPECT_EQ(found.getNumElems(), 0);
    EXPECT_EQ(printer.findObjects(found, second, 1, 0), 3);

    // The cancel ends the wait on the server promptly: not after the server's delay, nor the
    // connection's time-out (minutes both; a loaded machine may take seconds for the cancel).
    const auto start = std::chrono::steady_clock::now();
    printer.cancelCommand();
    int result = -1, state = -1;
    EXPECT_EQ(printer.wait(0, result, message), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(result, 348);
    EXPECT_EQ(printer.getCommandStatus(state), 3);
    EXPECT_EQ(seen.all().back(), 3);
    EXPECT_EQ(server.requests(9).size(), 1u); // one pause reached the server
}

TEST_F(XnObjectAsync, AFailureStaysAfterTheStartAndTheCancel)
{
    // A port where nothing listens: the worker fails at once, maybe before its thread's start
    // is even reported.
    server.simulator().stop();
    for (int round = 0; round < 20; ++round) {
        XnMedium query;
        query.setBindingName(Str("s1"));
        Seen local;
        query.setListCallback(onList, &local);
        Str message;
        ASSERT_EQ(query.findObjects(found, message, 1, 0), 0);
        ASSERT_TRUE(local.waitFor(3));
        int result = 0;
        query.wait(0, result, message);
        EXPECT_EQ(result, 1) << round;
        query.cancelCommand();
        query.wait(0, result, message);
        EXPECT_EQ(result, 1) << round;
        EXPECT_FALSE(message.isEmpty());
    }
}

TEST_F(XnObjectAsync, AnEndedWorkerMakesRoomForTheNextOperation)
{
    XnMedium query;
    query.setBindingName(Str("s1"));
    query.setListCallback(onList, &seen);
    Str message;
    ASSERT_EQ(query.findObjects(found, message, 1, 0), 0);
    ASSERT_TRUE(seen.waitFor(3));
    // No cancelCommand: the ended worker is joined and replaced.
    Seen again;
    query.setListCallback(onList, &again);
    ASSERT_EQ(query.findObjects(found, message, 1, 0), 0);
    ASSERT_TRUE(again.waitFor(3));
    EXPECT_EQ(again.finalCount, 10); // the second find added to what the first left
}

TEST_F(XnObjectAsync, AThreadThatDoesNotStartLeavesNoWorker)
{
    PlatformFailNext("threads.create", 8, -1);
    XnMedium query;
    query.setBindingName(Str("s1"));
    Str message;
    const int findRc = query.findObjects(found, message, 1, 0);
    const int pauseRc = query.pause(0, message, 1);
    PlatformClearFailures();
    EXPECT_EQ(findRc, 3);
    EXPECT_EQ(pauseRc, 4); // a medium refuses pause before any worker
    int result = 0, state = 0;
    query.wait(0, result, message);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(query.getCommandStatus(state), 3);

    XnPrinter printer;
    printer.setObjectName(Str("p1"));
    PlatformFailNext("threads.create", 8, -1);
    EXPECT_EQ(printer.pause(0, message, 1), 3); // its record is freed, nothing leaks
    PlatformClearFailures();
    EXPECT_EQ(printer.getCommandStatus(state), 3);
    // A pause's start status is its own return alone; wait answers the reset result.
    printer.wait(0, result, message);
    EXPECT_EQ(result, 0);
}

TEST_F(XnObjectAsync, OnlyTheLastCallbackSetHearsTheProgress)
{
    XnPrinter printer;
    printer.setBindingName(Str("s1"));
    printer.setObjectName(Str("p1"));
    Seen listed;
    printer.setListCallback(onList, &listed);
    printer.setCommandCallback(onCommand, &seen);
    Str message;
    ASSERT_EQ(printer.enable(message), 0) << message.ptr();
    EXPECT_EQ(seen.all(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(listed.all().empty());

    // With no callback at all the request simply goes on.
    printer.setCommandCallback(nullptr, nullptr);
    EXPECT_EQ(printer.enable(message), 0) << message.ptr();
    EXPECT_EQ(seen.all().size(), 2u);
}
