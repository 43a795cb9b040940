// The connection and event natives, called from a real JVM: the Java string road chosen by the
// servers' locales, failed connects that keep the connection before, and events that a blocked
// getEvent delivers even across a reconnect made meanwhile.
#include <gtest/gtest.h>

#include <future>

#include "ClosedPort.h"
#include "EventFrames.h"
#include "JavaProgram.h"
#include "SimulatorProcess.h"
#include "TempWorkspace.h"

namespace
{

int listRequests(const SimulatorProcess& sim)
{
    int n = 0;
    for (const std::string& line : sim.log())
        n += line.rfind("request ", 0) == 0 && line.find(" command=7 ") != std::string::npos;
    return n;
}

} // namespace

TEST(OCommObjectNatives, ConnectChoosesTheStringRoadAndAFailedConnectKeepsTheOneBefore)
{
    TempWorkspace files;
    // A description in UTF-8: through the byte-array road a Latin-1 JVM reads two characters.
    files.write("objects.txt", "object id-oc-printer p1 s1\n"
                               "    1.0.10175.1.3.0.1 = \"caf\xc3\xa9\"\n");
    SimulatorProcess mismatched(
        {"--objects", files.path("objects.txt"), "--locale", "2", "--interface-version", "7"});
    SimulatorProcess matching({"--objects", files.path("objects.txt"), "--interface-version", "9"});
    SimulatorProcess noEvents({"--objects", files.path("objects.txt"), "--events", "off"});
    ASSERT_TRUE(mismatched.start());
    ASSERT_TRUE(matching.start());
    ASSERT_TRUE(noEvents.start());

    JavaProgram java{{"connect", "127.0.0.1", mismatched.portText(), matching.portText(),
                      std::to_string(closedPort()), noEvents.portText()},
                     {"-Dfile.encoding=ISO-8859-1"}};
    const ProgramResult run = java.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.err;
    // Without the "debug" variable the bridge writes nothing of its own.
    EXPECT_EQ(run.err, "");

    const struct {
        const char* step;
        const char* expected;
    } steps[] = {
        {"version before", "ConnectException(no connection to a server)"},
        {"event before", "ConnectException(no connection to a server)"},
        {"connect mismatched", "OLocaleMismatchException()"},
        {"list mismatched", "ok caf\\u00c3\\u00a9"},
        {"version mismatched", "ok 7"},
        {"connect dead", "ConnectException()"},
        {"version after dead", "ok 7"},
        {"list after dead", "ok caf\\u00c3\\u00a9"},
        {"connect matching", "ok"},
        {"version matching", "ok 9"},
        {"list matching", "ok caf\\u00e9"},
        // A server whose event channel cannot be set up: the requests go on to the one before.
        {"version after no events", "ok 9"},
        {"list after no events", "ok caf\\u00e9"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(lineAfter(run.out, std::string(s.step) + ": "), s.expected) << s.step;
    const std::string noChannel = lineAfter(run.out, "connect no events: ");
    EXPECT_EQ(noChannel.rfind("ConnectException(", 0), 0u) << noChannel;
    EXPECT_NE(noChannel, "ConnectException()") << "the event consumer's message is missing";
    EXPECT_EQ(listRequests(mismatched), 2);
    EXPECT_EQ(listRequests(matching), 2);
    EXPECT_EQ(listRequests(noEvents), 0);
}

TEST(OCommObjectNatives, GetEventWaitsForTheServerAndOutlivesAReconnect)
{
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    JavaProgram java{{"events", "127.0.0.1", sim.portText()}};
    std::future<ProgramResult> running = std::async(std::launch::async, [&] { return java.run(); });

    // The Java side waits in getEvent on its first connection while another thread connects
    // anew and registers there; the event reaches both connections.
    EXPECT_NE(sim.waitForLog("event register srvA flag 1 port 0"), "");
    EXPECT_NE(sim.waitForLog("event register srvB flag 1 port 0"), "");
    const std::string frame = EventFrames::frame(
        {"1.3.57.0.4.2.1", "Job %1 on %2 printed", "job7", "srv1", "1.3.57.0.4.3.3.0.1",
         "1.0.10175.1.3.1.1.4.1.14 = \"done\"", "name = a b"});
    EXPECT_EQ(EventFrames::send(sim, frame), 2);

    const ProgramResult run = running.get();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.err;
    const std::string event = "ok 1.3.57.0.4.2.1 Job %1 on %2 printed inserts=job7|srv1 "
                              "attrs=[1.0.10175.1.3.1.1.4.1.14=done;name=a|b;]";
    const struct {
        const char* step;
        std::string expected;
    } steps[] = {
        {"connect", "ok"},
        {"register none", "ok"},
        {"register", "ok"},
        {"reconnect", "ok"},
        {"first event", event},
        {"second event", event},
        {"unregister", "ok"},
        // The names before an unreadable one are registered.
        {"register null name", "OServerException(out of memory)"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(lineAfter(run.out, std::string(s.step) + ": "), s.expected) << s.step;
    EXPECT_NE(sim.waitForLog("event unregister srvB"), "");
    EXPECT_NE(sim.waitForLog("event register srvC"), "");
}

TEST(OCommObjectNatives, DebugSwitchPrintsEvenWhenEmpty)
{
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    // The plug-in build of the library carries the same natives.
    JavaProgram java{{"connect", "127.0.0.1", sim.portText(), sim.portText(),
                      std::to_string(closedPort()), sim.portText()},
                     {"-Dxn.library=luzeph"},
                     {{"debug", ""}}};
    const ProgramResult run = java.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.err;
    for (const char* line :
         {"entering OCommObject_connectToServer\n", "created a ThinBinding\n",
          "locale matches & is english\n", "newBinding->isActive() failed\n",
          "leaving OCommObject_getClientInterfaceVersion\n", "entering setNameAndServer\n"})
        EXPECT_NE(run.err.find(line), std::string::npos) << line;
}
