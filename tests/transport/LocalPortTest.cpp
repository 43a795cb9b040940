// The probe of a local port as the notification receiver's callers use it on port 25, run by
// the superuser and by an ordinary user (a child that gave up its privileges), with and without
// a receiver listening, in a network namespace of its own so that port 25 is ours to take.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CTrace.h"
#include "LocalPort.h"
#include "PrivateNetwork.h"
#include "TCPSocket.h"
#include "TakenPort.h"
#include "TempWorkspace.h"

namespace
{

// The probe's answer in a child running as the user "nobody": 1 in use, 0 free, -1 when the
// child could not become that user, -2 when it still probed after a minute (it is ended then).
int probeAsOrdinaryUser(int port)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0 || geteuid() == 0)
            _exit(2);
        _exit(localPortInUse(port) ? 1 : 0);
    }
    if (child < 0)
        return -1;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -2;
    }
    if (ended != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 2 ? -1 : WEXITSTATUS(status);
}

// A listener on 127.0.0.1 at port that takes no connection, as a receiver that was stopped:
// its queue is filled with connections it never accepts, so that a further one is neither
// taken nor refused. Closes everything when it goes.
class SilentListener
{
public:
    explicit SilentListener(int port)
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
            listen(listener, 0) != 0)
            return;
        // Connections until one stays pending: the queue is full from then on.
        for (int i = 0; i < 16 && !full; ++i) {
            const int waiting = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            queued.push_back(waiting);
            if (connect(waiting, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                continue;
            pollfd entry{waiting, POLLOUT, 0};
            full = errno == EINPROGRESS && poll(&entry, 1, 500) == 0;
        }
    }
    ~SilentListener()
    {
        for (const int waiting : queued)
            close(waiting);
        if (listener >= 0)
            close(listener);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    bool silent() const { return full; }

private:
    int listener = -1;
    std::vector<int> queued;
    bool full = false;
};

// Every answer of the probe (for an ordinary user the bind is refused and a connection
// answers, or is given up after a second) leaves the error log empty; a bind that is no probe still logs a taken port as the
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
        {
            // A receiver that holds the port and takes no connection (stopped, its queue full):
            // the probe gives up on it and reads the port as taken, instead of holding up the
            // print for the system's own time-out.
            SilentListener stopped(25);
            ASSERT_TRUE(stopped.silent()) << "the listener's queue could not be filled";
            EXPECT_EQ(probeAsOrdinaryUser(25), 1) << "-2: the probe still waited after a minute";
            EXPECT_EQ(ws.read("error.log"), "");
        }
    }
    CTrace reload; // the process's own log again
}

} // namespace
