// The document and the other server object classes: which operations each class refuses
// (4, nothing sent, the message left as it was) and which it sends as the base does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "XnObject.h"

namespace
{

enum Op { Create, Disable, Enable, Pause, PauseAsync, RemoveAllJobs, Resume, OpCount };
const char* const opNames[] = {"create",      "disable",       "enable", "pause",
                               "pause async", "removeAllJobs", "resume"};

int run(XnObject& o, Op op, Str& message)
{
    switch (op) {
    case Create:
        return o.create(message);
    case Disable:
        return o.disable(message);
    case Enable:
        return o.enable(message);
    case Pause:
        return o.pause(0, message, 0);
    case PauseAsync:
        return o.pause(1, message, 1);
    case RemoveAllJobs:
        return o.removeAllJobs(message);
    default:
        return o.resume(message);
    }
}

} // namespace

TEST(XnServerObjectClasses, RefuseTheirUnsupportedOperationsWithoutSending)
{
    // A port where nothing listens: an operation that sends fails with 1, never 4.
    XnObject::setRemoteHostAddress(Str("127.0.0.1"), 1);
    struct Row {
        const char* cls;
        bool refuses[OpCount]; // create, disable, enable, pause, pause async, removeAll, resume
    } rows[] = {
        {"id-oc-document", {true, true, true, true, true, true, true}},
        {"id-oc-auxiliary-sheet", {true, true, true, true, true, true, true}},
        {"id-oc-resource-context", {true, true, true, true, true, true, true}},
        {"id-oc-initial-value-job", {false, true, true, true, true, true, true}},
        {"id-oc-initial-value-document", {false, true, true, true, true, true, true}},
        {"id-oc-medium", {false, true, true, true, true, true, true}},
        {"id-oc-transform", {false, true, true, true, true, true, true}},
        {"id-oc-queue", {false, false, false, false, false, false, false}},
        {"id-oc-server", {true, false, false, false, false, false, false}},
    };
    for (const Row& row : rows) {
        for (int op = 0; op < OpCount; ++op) {
            std::unique_ptr<XnObject> o(XnObject::createObject(Str(row.cls)));
            ASSERT_NE(o, nullptr) << row.cls;
            o->setObjectName(Str("x1"));
            Str message("left alone");
            int rc = run(*o, static_cast<Op>(op), message);
            const std::string where = std::string(row.cls) + " " + opNames[op];
            if (row.refuses[op]) {
                EXPECT_EQ(rc, 4) << where;
                EXPECT_STREQ(message.ptr(), "left alone") << where;
                int state = 0;
                EXPECT_EQ(o->getCommandStatus(state), 3) << where; // no worker either
            } else if (op == PauseAsync) {
                EXPECT_EQ(rc, 0) << where; // a worker runs the sending pause
                o->cancelCommand();
                int result = 0;
                o->wait(0, result, message);
                EXPECT_NE(result, 4) << where;
            } else {
                EXPECT_EQ(rc, 1) << where; // it tried to send
            }
        }
    }
}
