// The queue's access-control name.
#include <gtest/gtest.h>

#include "XnQueue.h"

TEST(XnQueue, AclNameNamesServerAndQueue)
{
    XnQueue queue;
    queue.setObjectName(Str("q1"));
    Str name;
    queue.getAclName(Str("s1"), name);
    EXPECT_STREQ(name.ptr(), "/.:/subsys/xn/servers/srvr_objs/s1/queue/q1");
    // The copy keeps the object name q1, while the server argument given to getAclName fills the
    // server part of the name.
    XnQueue copy(queue);
    copy.getAclName(Str("s2"), name);
    EXPECT_STREQ(name.ptr(), "/.:/subsys/xn/servers/srvr_objs/s2/queue/q1");
}
