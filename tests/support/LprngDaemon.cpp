#include "LprngDaemon.h"

#include "ClosedPort.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

// The daemon ends by itself after this, should the test never get to stop it.
const char* const safetyLimit = "120";

bool accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

} // namespace

LprngDaemon::LprngDaemon(std::vector<std::string> names) : queues(std::move(names)) {}

LprngDaemon::~LprngDaemon()
{
    stop();
}

std::string LprngDaemon::output(const std::string& queue) const
{
    return ws.path("etc/out/" + queue);
}

std::string LprngDaemon::log() const
{
    return ws.read("lpd.log");
}

bool LprngDaemon::start(std::string& why)
{
    namespace fs = std::filesystem;
    if (access(program, X_OK) != 0) {
        why = std::string(program) + " is missing (scripts/setup installs lprng)";
        return false;
    }
    if (geteuid() != 0) {
        why = "a mount namespace needs root";
        return false;
    }
    // The daemon works as the user "daemon": its spool and output folders are that user's.
    // They lie in the folder bound over /etc/lprng and are named through it, so the daemon
    // reaches them however closed the folders above the workspace are (a TMPDIR only its owner
    // may enter).
    const passwd* user = getpwnam("daemon");
    const uid_t owner = user ? user->pw_uid : 0;
    fs::create_directories(ws.path("etc/out"));
    std::string printcap;
    for (const std::string& queue : queues) {
        fs::create_directories(ws.path("etc/spool/" + queue));
        ws.write("etc/out/" + queue, "");
        // No banner, no size limit, no filter: the output is the job's data as it came.
        printcap += queue + ":\n  :sd=/etc/lprng/spool/" + queue + "\n  :lp=/etc/lprng/out/" +
                    queue + "\n  :sh\n  :mx=0\n";
    }
    for (const char* folder : {"etc/spool", "etc/out"}) {
        for (const auto& entry : fs::recursive_directory_iterator(ws.path(folder)))
            (void)chown(entry.path().c_str(), owner, static_cast<gid_t>(-1));
        (void)chown(ws.path(folder).c_str(), owner, static_cast<gid_t>(-1));
    }
    fs::permissions(ws.dir(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    ws.write("etc/printcap", printcap);
    ws.write("etc/lpd.perms", "DEFAULT ACCEPT\n");
    ws.write("etc/lpd.conf", "lockfile=/etc/lprng/lpd.lock\n"
                             "printcap_path=/etc/lprng/printcap\n"
                             "perms_path=/etc/lprng/lpd.perms\n"
                             "lpd_printcap_path=/etc/lprng/lpd_printcap\n"
                             "unix_socket_path=off\n");

    listeningPort = closedPort();
    const std::string script = "mount --bind '" + ws.path("etc") +
                               "' /etc/lprng && exec timeout -k 5 " + safetyLimit + " " + program +
                               " -F -p " + std::to_string(listeningPort) + " -P off";
    std::vector<std::string> args = {"/usr/bin/unshare", "-m", "--propagation", "private",
                                     "/bin/sh",          "-c", script};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string logPath = ws.path("lpd.log");
    // The daemon's children that outlive it come to this process, which reaps them in stop,
    // instead of being left to the machine's init.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    pid = fork();
    if (pid == 0) {
        // A process group of its own, so stop ends the daemon's children as well.
        setpgid(0, 0);
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(log, 1);
        dup2(log, 2);
        close_range(3, ~0U, 0);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) {
        why = "fork failed";
        return false;
    }
    setpgid(pid, pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (accepts(listeningPort))
            return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            why = "lpd ended: " + log();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "lpd does not listen: " + log();
    stop();
    return false;
}

void LprngDaemon::stop()
{
    if (pid <= 0)
        return;
    kill(-pid, SIGTERM);
    // Every process of the group ends and is reaped; after a grace time they are killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool killed = false;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(-pid, &status, WNOHANG);
        if (ended < 0)
            break; // none left
        if (ended > 0)
            continue;
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid = -1;
}

std::string LprngDaemon::waitForOutput(const std::string& queue, size_t size,
                                       int milliseconds) const
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::string text = ws.read("etc/out/" + queue);
    while (text.size() < size && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = ws.read("etc/out/" + queue);
    }
    return text;
}
