// The probe of a local port as the notification receiver's callers use it on port 25, run by
// the superuser and by an ordinary user (a child that gave up its privileges), with and without
// a receiver listening, in a network namespace of its own so that port 25 is ours to take.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "CTrace.h"
#include "LocalPort.h"
#include "PrivateNetwork.h"
#include "TCPSocket.h"
#include "TakenPort.h"
#include "TempWorkspace.h"

namespace
{

// The probe's answer in a child running as the user "nobody": 1 in use, 0 free, -1 when the
// child could not become that user.
int probeAsOrdinaryUser(int port)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0 || geteuid() == 0)
            _exit(2);
        _exit(localPortInUse(port) ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 2 ? -1 : WEXITSTATUS(status);
}

// Every answer of the probe (for an ordinary user the bind is refused and a connection
// answers) leaves the error log empty; a bind that is no probe still logs a taken port as the
// error it is.
TEST(LocalPort, AnswersForOrdinaryUsersAsForTheSuperuser)
{
    std::string why;
    if (geteuid() != 0 || !enterPrivateNetwork(why))
        GTEST_SKIP() << "needs root for a private network and a second user: " << why;
    {
        TempWorkspace ws;
        // The ordinary user writes the same log.
        chmod(ws.dir().c_str(), 01777);
        ws.setEnv("XN_REGISTRY", ws.path("registry").c_str());
        ws.setEnv("XNBASE", ws.dir().c_str());
        CTrace process;

        EXPECT_FALSE(localPortInUse(25));
        EXPECT_EQ(probeAsOrdinaryUser(25), 0);
        {
            TakenPort receiver(25);
            ASSERT_TRUE(receiver.taken());
            EXPECT_TRUE(localPortInUse(25));
            // An ordinary user may not bind port 25 at all: the answer must not read "free".
            EXPECT_EQ(probeAsOrdinaryUser(25), 1);
            EXPECT_EQ(ws.read("error.log"), "");

            int rc = 0;
            TCPSocket listener(rc, 25, 0);
            ASSERT_GE(rc, 0);
            EXPECT_NE(listener.bind(), 0);
            EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE) << "the error stays the caller's to read";
            listener.close();
            EXPECT_NE(ws.read("error.log").find("TSCKbind() failed, error=10048"),
                      std::string::npos);
            ws.write("error.log", "");
        }
        EXPECT_FALSE(localPortInUse(25));
        EXPECT_EQ(probeAsOrdinaryUser(25), 0);
        EXPECT_EQ(ws.read("error.log"), "");
    }
    CTrace reload; // the process's own log again
}

} // namespace
