// The README's examples as a new user meets them: the build installed into a fresh prefix, the
// installed simulator started as the README starts it (its default port 6874, in a network of
// the test's own), and every "sh" block of the README run in order in one shell, with each
// "java" block saved under its class's name beside them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "PrivateNetwork.h"
#include "ProgramRun.h"
#include "TempWorkspace.h"

namespace
{

struct Examples {
    std::string shell;                                     // the "sh" blocks, one after another
    std::vector<std::pair<std::string, std::string>> java; // file name and text
};

Examples readmeExamples()
{
    std::ifstream in(std::string(XN_SOURCE_DIR) + "/README.md");
    Examples examples;
    std::string line, kind, block;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) != 0) {
            if (inside)
                block += line + "\n";
            continue;
        }
        if (!inside) {
            inside = true;
            kind = line.substr(3);
            block.clear();
            continue;
        }
        inside = false;
        if (kind == "sh") {
            examples.shell += block;
        } else if (kind == "java") {
            std::smatch name;
            if (std::regex_search(block, name, std::regex("public class (\\w+)")))
                examples.java.emplace_back(name[1].str() + ".java", block);
        }
    }
    return examples;
}

// The installed simulator with no options, as the README starts it; stopped at the end.
class InstalledSimulator
{
public:
    explicit InstalledSimulator(const std::string& program)
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // Its first line on standard output says it listens.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (firstLine.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd ready = {out[0], POLLIN, 0};
            char c;
            if (poll(&ready, 1, 100) > 0 && read(out[0], &c, 1) != 1)
                break;
            if (ready.revents & POLLIN)
                firstLine += c;
        }
        close(out[0]);
    }
    ~InstalledSimulator()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    InstalledSimulator(const InstalledSimulator&) = delete;
    InstalledSimulator& operator=(const InstalledSimulator&) = delete;

    std::string firstLine;

private:
    pid_t pid = -1;
};

TEST(Readme, ExamplesRunAgainstTheInstalledTree)
{
    std::string why;
    ASSERT_TRUE(enterPrivateNetwork(why)) << "a private network namespace is needed: " << why;
    TempWorkspace ws;
    const std::string prefix = ws.path("prefix");
    ProgramRun install;
    install.path = XN_CMAKE_COMMAND;
    install.args = {"--install", std::string(XN_BINARY_DIR) + "/..", "--prefix", prefix};
    ProgramResult installed = install.run();
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;

    InstalledSimulator sim(prefix + "/bin/xnsim");
    ASSERT_EQ(sim.firstLine, "listening 6874\n");

    const Examples examples = readmeExamples();
    ASSERT_NE(examples.shell.find("XNHOST"), std::string::npos) << "no sh blocks found";
    ASSERT_EQ(examples.java.size(), 1u);
    std::filesystem::create_directories(ws.path("work"));
    std::filesystem::create_directories(ws.path("home"));
    for (const auto& [file, text] : examples.java)
        ws.write("work/" + file, text);

    ProgramRun shell;
    shell.path = "/bin/bash";
    shell.args = {"-c", "set -e\n" + examples.shell};
    shell.directory = ws.path("work");
    const std::string java = XN_JAVA_EXECUTABLE;
    shell.environment = {
        {"PREFIX", prefix},
        {"PATH", prefix + "/bin:" + java.substr(0, java.rfind('/')) + ":/usr/bin:/bin"},
        {"HOME", ws.path("home")},
        {"XNHOST", std::nullopt},
        {"XN_SOCKET", std::nullopt},
        {"XNPRINTER", std::nullopt},
        {"XN_REGISTRY", std::nullopt},
        {"XNPATH", std::nullopt},
    };
#ifdef XN_SANITIZED
    // The installed programs carry the sanitizers; the JVM that loads the library does not.
    shell.environment["LD_PRELOAD"] = XN_SANITIZER_RUNTIMES;
    shell.environment["ASAN_OPTIONS"] = "detect_leaks=0:handle_segv=0:allow_user_segv_handler=1";
#endif
    ProgramResult ran = shell.run();
    ASSERT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    // What each example promises: the print and the two lists by environment and registry,
    // the port's settings, and the Java program's list of p1 with the printed file.
    // the port road: the port's settings, and the file printed through it listed at the server.
    for (const char* expected : {"Job 3 submitted to printer p1 (1 document).\n", "No jobs.\n",
                                 "  notes.txt  ", "LV1:\tLocal Port\tLumaset Vuzedi\n",
                                 "Host=127.0.0.1\nPort=6874\nPrinter=p1\nServer=Lumaset Manager\n",
                                 "  minutes.txt  ", "quarterly report\nmemo\nnotes.txt\n"})
        EXPECT_NE(ran.out.find(expected), std::string::npos) << expected << "\n" << ran.out;
    EXPECT_EQ(ran.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(ws.path("home/lumaset/spool")))
        << "the spool file went to the server";

    // The sample installed beside the programs is the README's registry block as it stands.
    const size_t from = examples.shell.find("cat >>\"$XN_REGISTRY\" <<EOF\n");
    ASSERT_NE(from, std::string::npos) << "the README's port-road block";
    const size_t begin = examples.shell.find('\n', from) + 1;
    const std::string block =
        examples.shell.substr(begin, examples.shell.find("\nEOF\n", begin) + 1 - begin);
    EXPECT_EQ(ws.read("prefix/share/lumaset/registry.sample"), block);
}

} // namespace
