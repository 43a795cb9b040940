// The command-line program started as a user starts it, under its command names, against the
// server simulator: what it sends, what it prints, and how it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ClosedPort.h"
#include "LpdTestPeer.h"
#include "PrintHost.h"
#include "ProgramRun.h"
#include "SimulatorProcess.h"

namespace fs = std::filesystem;

namespace
{

const std::string IdentityPrefix = "zx1.3.57.0.4.3.7.0.1 = ";

// The lines of a request text; the first is "zC" and the code byte, which may itself be a line
// feed (request 10).
std::vector<std::string> splitLines(std::string text)
{
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    std::vector<std::string> lines;
    std::string::size_type start = 0, end;
    if (text.size() >= 4 && text.compare(0, 2, "zC") == 0) {
        lines.push_back(text.substr(0, 3));
        start = 4;
    }
    while ((end = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The lines the arguments gave: those after the identity line, which ends the head.
std::vector<std::string> argumentLines(const std::string& text)
{
    std::vector<std::string> lines = splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(IdentityPrefix, 0) == 0)
            return {lines.begin() + static_cast<long>(i) + 1, lines.end()};
    ADD_FAILURE() << "no identity line in " << text;
    return {};
}

class XncmdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        sim.setScript("rule any\n  out done\\n\n");
    }

    // The program started under a command name (a bare name runs the link in the build tree)
    // against the simulator, with a registry of its own.
    ProgramRun program(const std::string& name, std::vector<std::string> args = {})
    {
        ProgramRun run;
        run.path =
            name.find('/') == std::string::npos ? std::string(XN_BINARY_DIR) + "/" + name : name;
        run.args = std::move(args);
        run.environment = {{"XNHOST", "127.0.0.1"},     {"XN_SOCKET", sim.portText()},
                           {"XN_REGISTRY", registry},   {"XN_LANG", std::nullopt},
                           {"XNPRINTER", std::nullopt}, {"XN_CONFIRM_DELETE", std::nullopt},
                           {"XNPATH", std::nullopt}};
        return run;
    }

    // The request texts the simulator received, probes left out.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> texts;
        for (const std::string& line : sim.log()) {
            if (line.rfind("request ", 0) != 0)
                continue;
            auto command = line.find("command=");
            int code = std::atoi(line.c_str() + command + 8);
            if (code == 25 || code == 28 || code == 29)
                continue;
            texts.push_back(sim.readRecord(line.substr(line.find("file=") + 5)));
        }
        return texts;
    }

    // The fixture's script answers a print request with text alone and asks for no file: xnpr
    // then says of each document that it was not sent, and ends with 1.
    static std::string notSent(const std::vector<std::string>& documents)
    {
        std::string lines;
        for (const std::string& document : documents)
            lines += "xnpr: The server did not ask for the document " + document +
                     ": it was not sent, so it is not printed.\n";
        return lines;
    }

    // The one request the simulator received.
    std::string request()
    {
        std::vector<std::string> texts = requests();
        EXPECT_EQ(texts.size(), 1u);
        return texts.empty() ? std::string() : texts.back();
    }

    SimulatorProcess sim;
    TempWorkspace scratch;
    std::string registry = scratch.path("registry");
};

TEST_F(XncmdTest, CommandNameSelectsTheRequestCode)
{
    fs::create_symlink(fs::path(XN_BINARY_DIR) / "xncmd", scratch.dir() + "/XNLS.EXE");
    fs::create_symlink(fs::path(XN_BINARY_DIR) / "xncmd", scratch.dir() + "/xnresubmit2");
    fs::create_symlink(fs::path(XN_BINARY_DIR) / "xncmd", scratch.dir() + "/xnresu~1.exe");
    fs::create_symlink(fs::path(XN_BINARY_DIR) / "xncmd", scratch.dir() + "/C:\\bin\\XNLS.EXE");
    struct Case {
        std::string path;
        int code;
    } cases[] = {
        {"xnls", 7},
        {scratch.dir() + "/XNLS.EXE", 7},
        {scratch.dir() + "/C:\\bin\\XNLS.EXE", 7},
        {scratch.dir() + "/xnresubmit2", 13},
        {scratch.dir() + "/xnresu~1.exe", 13},
        {"xnpr", 10},
        {"xnaccount", 27},
        {"xnclean", 1},
    };
    for (const Case& c : cases) {
        ProgramResult result = program(c.path).run();
        EXPECT_EQ(result.exitCode, 0) << c.path << ": " << result.err;
        EXPECT_EQ(result.out, "done\n") << c.path;
    }
    std::vector<std::string> texts = requests();
    ASSERT_EQ(texts.size(), std::size(cases));
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i].substr(0, 4), std::string("zC") + char(cases[i].code) + "\n")
            << cases[i].path;
}

// Every name of the command table, by its first 8 symbols (long names) and by its 8.3 form
// (short names, compared on 7), gives its own code; a longer name matches on its first 8.
TEST_F(XncmdTest, EveryCommandNameByItsPrefixes)
{
    const struct {
        const char* name;
        int code;
    } names[] = {
        {"XNCLEAN.EXE", 1},  {"xncreate", 2},     {"XNCREA~1.EXE", 2}, {"XNDELETE.EXE", 3},
        {"xndele~1", 3},     {"XNDISABL.EXE", 4}, {"xndisable", 4},    {"xndisa~1", 4},
        {"xnenable", 5},     {"XNLS.EXE", 7},     {"xnmod", 8},        {"XNPAUSE.EXE", 9},
        {"XNPR.EXE", 10},    {"xnpromot", 11},    {"xnpromote", 11},   {"xnprom~1", 11},
        {"xnq", 12},         {"XNRESUBM.EXE", 13}, {"xnresubmit", 13}, {"xnresu~1", 13},
        {"xnresume", 14},    {"XNRM.EXE", 15},    {"xnset", 16},       {"XNSHUTDO", 17},
        {"xnshutdown", 17},  {"xnshut~1", 17},    {"xnadd", 19},       {"XNCLOSE.EXE", 20},
        {"xnstopd", 21},     {"xnspace", 22},     {"xncontro", 23},    {"xncont~1", 23},
        {"XNREORDE.EXE", 24}, {"xnreor~1", 24},   {"xndistil", 26},    {"xndist~1", 26},
        {"xnaccoun", 27},    {"XNACCO~1.EXE", 27},
    };
    for (const auto& n : names) {
        fs::create_symlink(fs::path(XN_BINARY_DIR) / "xncmd", scratch.dir() + "/" + n.name);
        ProgramResult result = program(scratch.dir() + "/" + n.name).run();
        EXPECT_EQ(result.exitCode, 0) << n.name << ": " << result.err;
    }
    std::vector<std::string> texts = requests();
    ASSERT_EQ(texts.size(), std::size(names));
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(static_cast<int>(texts[i][2]), names[i].code) << names[i].name;
}

// Under its own name the program is no command: it answers --help on standard output and
// refuses anything else, and asks no server either way (none is set). Under a command name
// --help is an option like any other, for the server to answer.
TEST_F(XncmdTest, UnderItsOwnNameItAnswersHelpAndNothingElse)
{
    const std::string usage = "usage: COMMAND [-LETTER [VALUE] | -Z FILE | OPERAND] ...\n";
    fs::create_symlink(fs::path(XN_BINARY_DIR) / "xncmd", scratch.dir() + "/XNCMD.EXE");
    const struct {
        std::string program;
        std::vector<std::string> args;
        int exitCode;
    } rows[] = {
        {"xncmd", {"--help"}, 0},        {"xncmd", {"-h"}, 0},
        {"XNCMD.EXE", {"--help"}, 0},    {"xncmd", {}, 2},
        {"xncmd", {"-P", "p1"}, 2},      {"xncmd", {"--help", "x"}, 2},
        {"XNCMD.EXE", {"notes.txt"}, 2},
    };
    for (const auto& row : rows) {
        const std::string given = row.program + " " + (row.args.empty() ? "" : row.args[0]);
        ProgramRun run = program(
            row.program == "xncmd" ? row.program : scratch.dir() + "/" + row.program, row.args);
        run.environment["XNHOST"] = std::nullopt;
        run.environment["XN_SOCKET"] = "not a port";
        const ProgramResult result = run.run();
        EXPECT_EQ(result.exitCode, row.exitCode) << given << ": " << result.err;
        if (row.exitCode == 0) {
            EXPECT_EQ(result.err, "") << given;
            EXPECT_EQ(result.out.rfind("xncmd: ", 0), 0u) << given << ": " << result.out;
            ASSERT_GE(result.out.size(), usage.size()) << given;
            EXPECT_EQ(result.out.substr(result.out.size() - usage.size()), usage) << given;
            // The indented lines name every command name of the build, and nothing else.
            std::set<std::string> listed, built;
            std::istringstream lines(result.out);
            for (std::string line; std::getline(lines, line);) {
                std::istringstream words(line);
                for (std::string word; line.rfind("  ", 0) == 0 && words >> word;)
                    listed.insert(word);
            }
            for (const auto& entry : fs::directory_iterator(XN_BINARY_DIR))
                if (entry.is_symlink() && fs::read_symlink(entry.path()) == "xncmd")
                    built.insert(entry.path().filename().string());
            EXPECT_EQ(listed, built) << given;
        } else {
            EXPECT_EQ(result.out, "") << given;
            EXPECT_EQ(result.err, "xncmd: runs under one of its command names (xnpr, xnls, xnrm "
                                  "...); as xncmd it only answers --help\n" +
                                      usage)
                << given;
        }
    }
    EXPECT_TRUE(requests().empty());

    // xnls --help is the server's to answer.
    const ProgramResult listed = program("xnls", {"--help"}).run();
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "done\n");
    const std::vector<std::string> lines = argumentLines(request());
    EXPECT_EQ(lines, std::vector<std::string>{"z-help"});
}

// A name in no row, and the empty name (a program file ".xnls"), which would select a code
// that names no command: a message, exit 1, nothing sent.
TEST_F(XncmdTest, UnknownOrEmptyCommandNameSendsNothing)
{
    struct Case {
        const char* file;
        const char* shown; // the command name in front of the message
        const char* inMessage;
    } cases[] = {
        {"xnfoo", "xnfoo", "xnfoo"},
        {".xnls", "", "runs under one of its command names"},
    };
    for (const Case& c : cases) {
        fs::create_symlink(fs::path(XN_BINARY_DIR) / "xncmd", scratch.dir() + "/" + c.file);
        ProgramResult result = program(scratch.dir() + "/" + c.file).run();
        EXPECT_EQ(result.exitCode, 1) << c.file;
        EXPECT_EQ(result.out, "") << c.file;
        EXPECT_EQ(result.err.rfind(std::string(c.shown) + ": ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.inMessage, strlen(c.shown) + 2), std::string::npos)
            << result.err;
    }
    EXPECT_TRUE(requests().empty());
}

// A line feed in any value that goes into the request would end its line early and let the
// rest pass for request lines of its own: the value is refused and nothing is sent.
TEST_F(XncmdTest, ValuesWithALineFeedAreRefused)
{
    fs::path odd = fs::path(scratch.dir()) / "a\nzC\x0f.txt";
    std::ofstream(odd.string()) << "x";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* variable; // set to a value with a line feed, when not null
        std::string dir;
    } cases[] = {
        {"xnls", {"3\nzC\x0f"}, nullptr, ""},
        {"xnls", {"-P", "p1\nzC\x0f"}, nullptr, ""},
        {"xnls", {"-Pp1\nzx"}, nullptr, ""},
        {"xnls", {}, "XNPRINTER", ""},
        {"xnrm", {"17"}, "XN_CONFIRM_DELETE", ""},
        {"xnls", {}, "XN_LANG", ""},
        {"xnpr", {"a*.txt"}, nullptr, scratch.dir()},
    };
    for (const Case& c : cases) {
        ProgramRun run = program(c.name, c.args);
        if (c.variable)
            run.environment[c.variable] = "v\nzC\x0f";
        run.directory = c.dir;
        ProgramResult result = run.run();
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("holds a line feed"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("\\n"), std::string::npos) << result.err;
    }
    EXPECT_TRUE(requests().empty());
}

TEST_F(XncmdTest, HeaderCarriesEnvironmentAndIdentity)
{
    ProgramRun run = program("xnrm", {"17"});
    run.environment["XN_LANG"] = "fr";
    run.environment["XNPRINTER"] = "p1";
    run.environment["XN_CONFIRM_DELETE"] = "yes";
    run.environment["LC_ALL"] = "";
    run.environment["LC_MESSAGES"] = std::nullopt;
    run.environment["LANG"] = "C";
    ASSERT_EQ(run.run().exitCode, 0);
    std::vector<std::string> lines = splitLines(request());
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "zC\x0f");
    EXPECT_EQ(lines[1], "zLfr");
    EXPECT_EQ(lines[2], "zFyes");
    EXPECT_EQ(lines[3], "zPp1");
    size_t i = lines[4].rfind("zD", 0) == 0 ? 5 : 4;
    ASSERT_EQ(lines[i].rfind("zI", 0), 0u);
    std::string identity = lines[i].substr(2);
    EXPECT_NE(identity.find('@'), std::string::npos);
    EXPECT_EQ(lines[i + 1],
              IdentityPrefix + "\"" + identity + "\" 1.0.10175.1.7.0.2 = C 1.0.10175.1.7.0.3 = " +
                  "\"1.3.57.0.4.3.6.80.1:" + identity + "\" \"1.0.10175.1.6.80.5:" + identity +
                  "\" 1.3.57.0.4.2.7.0.5 = 1.3.57.0.4.3.6.999.7");
    EXPECT_EQ(lines[i + 2], "zO17");
    EXPECT_EQ(lines.size(), i + 3);
}

// A locale text with a line feed would put request lines of its own into the identity line:
// the request is refused and nothing is sent.
TEST_F(XncmdTest, IdentityValueWithALineFeedIsRefused)
{
    ProgramRun run = program("xnrm", {"17"});
    run.environment["LC_ALL"] = "C\nzO99";
    ProgramResult result = run.run();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "xnrm: request value of zx holds a line feed\n");
    EXPECT_TRUE(requests().empty());
}

TEST_F(XncmdTest, DceContextAndIdentityOfAServerElsewhere)
{
    // A server on another address than this machine's gets the connection's DCE context and
    // the caller's DCE identity.
    SimulatorProcess remote({"--address", "127.0.0.2", "--dce-binding", "ncacn_ip_tcp:srv"});
    ASSERT_TRUE(remote.start());
    remote.setScript("rule command 7\n  out listed\n");
    ProgramRun run = program("xnls");
    run.environment["XNHOST"] = "127.0.0.2";
    run.environment["XN_SOCKET"] = remote.portText();
    run.environment["XNWINDCE_DCE_ID"] = "cell/alice";
    ProgramResult result = run.run();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "listed");
    std::string request;
    for (const std::string& line : remote.log())
        if (line.rfind("request ", 0) == 0 && line.find("command=7 ") != std::string::npos)
            request = remote.readRecord(line.substr(line.find("file=") + 5));
    std::vector<std::string> lines = splitLines(request);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1], "zP");
    EXPECT_EQ(lines[2], "zDimpersonation:ncacn_ip_tcp:srv");
    EXPECT_EQ(lines[3].rfind("zI", 0), 0u);
    std::string dce = " 1.3.57.0.4.2.7.0.5 = 1.3.57.0.4.3.6.999.6 1.3.57.0.4.2.7.0.4 = cell/alice";
    ASSERT_GE(lines[4].size(), dce.size());
    EXPECT_EQ(lines[4].substr(lines[4].size() - dce.size()), dce);
}

TEST_F(XncmdTest, HeaderLinesPerCommand)
{
    // Without XN_LANG no "zL", with it empty an empty one; "zF" only for xnclean, xndelete, xnrm;
    // "zS" only for xnpr; "zP" always, empty when XNPRINTER is unset.
    ProgramResult print = program("xnpr", {"-"}).run();
    ASSERT_EQ(print.exitCode, 1);
    EXPECT_EQ(print.err, notSent({"-"}));
    ASSERT_EQ(program("xndelete").run().exitCode, 0);
    ASSERT_EQ(program("xnls").run().exitCode, 0);
    ProgramRun emptyLanguage = program("xnls");
    emptyLanguage.environment["XN_LANG"] = "";
    ASSERT_EQ(emptyLanguage.run().exitCode, 0);
    std::vector<std::string> texts = requests();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(splitLines(texts[0])[1], "zS1.0.10175.1.6.41.22");
    EXPECT_EQ(splitLines(texts[0])[2], "zP");
    EXPECT_EQ(splitLines(texts[1])[1], "zF");
    EXPECT_EQ(splitLines(texts[1])[2], "zP");
    EXPECT_EQ(splitLines(texts[2])[1], "zP");
    EXPECT_EQ(splitLines(texts[3])[1], "zL");
    EXPECT_EQ(splitLines(texts[3])[2], "zP");
}

TEST_F(XncmdTest, OptionsTakeValuesPerCommand)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::vector<std::string> lines;
        std::vector<std::string> unsent; // documents of a print, never asked for
    } cases[] = {
        {"xnls", {"-h", "-P", "prt"}, {"zh", "zPprt"}, {}},
        {"xnpr", {"-gprt"}, {"zgprt"}, {}},
        {"xnpr", {"-g", "doc"}, {"zg", "zOdoc"}, {"doc"}},
        {"xnls", {"-g", "doc"}, {"zg", "zOdoc"}, {}},
        {"xnmod", {"-x", "a=b", "7"}, {"zxa=b", "zO7"}, {}},
        {"xnls", {"-P"}, {"zP"}, {}},
        {"xnadd", {"-h", "x"}, {"zhx"}, {}},
        {"xnpr", {"-", "a", "--", "b"}, {"z--", "zOa", "z-b"}, {"-", "a"}},
        {"xnls", {"-j", "-R", "-F", "-U", "job"}, {"zj", "zR", "zF", "zU", "zOjob"}, {}},
    };
    for (const Case& c : cases) {
        ProgramResult result = program(c.name, c.args).run();
        EXPECT_EQ(result.exitCode, c.unsent.empty() ? 0 : 1) << result.err;
        EXPECT_EQ(result.err, notSent(c.unsent));
    }
    std::vector<std::string> texts = requests();
    ASSERT_EQ(texts.size(), std::size(cases));
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(argumentLines(texts[i]), cases[i].lines) << cases[i].name << " case " << i;
    }
}

// A filter of 5,000 bytes and 200 requested attributes given as option values reach the server
// whole, each in its line, with the lines after them.
TEST_F(XncmdTest, LongOptionValuesReachTheServerWhole)
{
    std::string requested = "1.3.57.0.4.3.3.999.7=";
    for (int n = 0; n < 200; ++n)
        requested += (n ? " " : "") + std::string("1.0.10175.1.3.1.") + std::to_string(n);
    std::string filter = "1.3.57.0.4.3.3.999.5=(1.0.10175.1.3.1.43==p1) && (1.0.10175.1.3.1.1!=";
    filter += std::string(5021 - filter.size() - 1, 'x') + ")";
    ProgramResult result =
        program("xnls", {"-x", requested, "-x", filter, "-U", "-P", "p1", "job"}).run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(argumentLines(request()), (std::vector<std::string>{"zx" + requested,
                                                                   "zx" + filter, "zU",
                                                                   "zPp1", "zOjob"}));
}

TEST_F(XncmdTest, BadOptionLettersAreRefused)
{
    ProgramResult high = program("xnls", {"-\xe9"}).run();
    EXPECT_EQ(high.exitCode, 1);
    EXPECT_EQ(high.err.rfind("xnls: ", 0), 0u) << high.err;
    EXPECT_NE(high.err.find("\xe9"), std::string::npos) << high.err;

    ProgramResult local = program("xnpr", {"-l", "doc"}).run();
    EXPECT_EQ(local.exitCode, 1);
    EXPECT_EQ(local.err.rfind("xnpr: ", 0), 0u) << local.err;
    EXPECT_TRUE(requests().empty());
}

TEST_F(XncmdTest, LocalOptionWithHostFromTheRegistry)
{
    std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvel\\Lumaset Manager\\"
                               "Configuration]\n\"Host Name\"=\"127.0.0.1\"\n";
    ProgramRun run = program("xnpr", {"-l", "doc"});
    run.environment["XNHOST"] = std::nullopt;
    ProgramResult result = run.run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(argumentLines(request()), (std::vector<std::string>{"zl", "zOdoc"}));
}

// Without a host, the line says where the host was looked for: XNHOST unset or empty, and the
// registry store by name, whether it does not exist, holds no "Host Name" or cannot be read.
// Nothing is sent.
TEST_F(XncmdTest, MissingHostSaysWhereItWasLookedFor)
{
    scratch.write("other", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvel\\Lumaset Manager\\"
                           "Configuration]\n\"Other\"=\"x\"\n");
    const std::string head = "xnls: No server host is set: ";
    const std::string unset = "XNHOST is not set, and the registry value \"Host Name\" is not set "
                              "either: the registry store ";
    const struct {
        std::optional<std::string> xnhost;
        std::string store;
        std::string said;
    } cases[] = {
        {std::nullopt, scratch.path("nosuch"),
         unset + scratch.path("nosuch") + " does not exist (XN_REGISTRY names the store).\n"},
        {std::nullopt, scratch.path("other"), unset + scratch.path("other") + " holds none.\n"},
        {"", scratch.path("nosuch"),
         "XNHOST is empty, and the registry value \"Host Name\" is not set either: the registry "
         "store " + scratch.path("nosuch") + " does not exist (XN_REGISTRY names the store).\n"},
        {std::nullopt, scratch.path(""),
         "XNHOST is not set, and the registry store " + scratch.path("") +
             ", which may hold \"Host Name\", cannot be read (error 1009): not a regular "
             "file.\n"},
    };
    for (const auto& c : cases) {
        ProgramRun run = program("xnls", {"-P", "p2"});
        run.environment["XNHOST"] = c.xnhost;
        run.environment["XN_REGISTRY"] = c.store;
        const ProgramResult result = run.run();
        EXPECT_EQ(result.exitCode, 2) << c.said;
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, ::testing::EndsWith(head + c.said));
    }
    EXPECT_TRUE(requests().empty());
}

// An argument file that cannot be read is named, quoted, with the system's reason; nothing is
// sent.
TEST_F(XncmdTest, UnreadableArgumentFileSaysWhy)
{
    const std::filesystem::path folder = scratch.path("folder");
    std::filesystem::create_directory(folder);
    const struct {
        std::string file, said;
    } cases[] = {
        {scratch.path("nosuch"), "xnls: The argument file \"" + scratch.path("nosuch") +
                                     "\" cannot be opened: No such file or directory.\n"},
        {"", "xnls: The argument file \"\" cannot be opened: No such file or directory.\n"},
        {folder.string(), "xnls: The argument file \"" + folder.string() +
                              "\" cannot be opened: Is a directory.\n"},
    };
    for (const auto& c : cases) {
        const ProgramResult result = program("xnls", {"-Z", c.file}).run();
        EXPECT_EQ(result.exitCode, 1) << c.said;
        EXPECT_EQ(result.err, c.said);
    }
    EXPECT_TRUE(requests().empty());
}

TEST_F(XncmdTest, ArgumentFilesGiveEntries)
{
    std::string list = scratch.path("args");
    scratch.write("args", "  -P prt  \n&x\n\n\xff junk\ndoc\r\n-Pq\n- ignored\n"
                          "-\n  -h\nlast");
    ASSERT_EQ(program("xnls", {"-Z", list, "tail"}).run().exitCode, 0);
    ASSERT_EQ(program("xnls", {"-Z" + list}).run().exitCode, 0);
    std::vector<std::string> texts = requests();
    ASSERT_EQ(texts.size(), 2u);
    std::vector<std::string> expected = {"zPprt", "zOdoc", "zPq", "z--", "z--", "zh", "zOlast"};
    for (size_t i = 0; i < 2; ++i) {
        std::vector<std::string> want = expected;
        if (i == 0)
            want.push_back("zOtail");
        EXPECT_EQ(argumentLines(texts[i]), want);
    }
}

TEST_F(XncmdTest, ArgumentFileFailures)
{
    fs::create_directory(scratch.path("folder"));
    for (const std::string& file : {scratch.path("nothere"), scratch.path("folder")}) {
        ProgramResult unread = program("xnls", {"-Z" + file}).run();
        EXPECT_EQ(unread.exitCode, 1) << file;
        EXPECT_EQ(unread.err.rfind("xnls: ", 0), 0u) << unread.err;
        EXPECT_NE(unread.err.find(file), std::string::npos) << unread.err;
    }

    ProgramResult noName = program("xnls", {"-h", "-Z"}).run();
    EXPECT_EQ(noName.exitCode, 1);
    EXPECT_EQ(noName.err.rfind("xnls: ", 0), 0u) << noName.err;
    EXPECT_GT(noName.err.size(), 6u);
    EXPECT_TRUE(requests().empty());
}

TEST_F(XncmdTest, TraceFollowsTheRequestBuild)
{
    scratch.write("trace.cfg", "enabled = yes\nlog-functions = yes\nlog-comments = yes\n"
                               "log-variables = yes\nlog-trace-groups = CMND\n");
    scratch.write("args", "-P p1\ndoc\n");
    ProgramRun run = program("xnpr", {"-Z", scratch.path("args"), "*.none"});
    run.environment["XNBASE"] = scratch.dir();
    ProgramResult result = run.run();
    ASSERT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, notSent({"doc", "*.none"}));
    std::string trace = scratch.read("trace.log");
    for (const char* text : {"> createControlFile()", " option\n", " object\n", " Not -Z\n",
                             "createControlFile()  hostid= ", "input= *.none", "output= zO*.none",
                             "< expand_wildcards()", "< createControlFile()"})
        EXPECT_NE(trace.find(text), std::string::npos) << text << " in\n" << trace;
}

TEST_F(XncmdTest, WildcardsExpandUnderXnprOnly)
{
    TempWorkspace docs;
    docs.write("b.txt", "b");
    docs.write("a.txt", "a");
    docs.write("c.doc", "c");
    auto run = [&](const std::string& name, std::vector<std::string> args,
                   const std::vector<std::string>& unsent) {
        ProgramRun r = program(name, std::move(args));
        r.directory = docs.dir();
        ProgramResult result = r.run();
        EXPECT_EQ(result.exitCode, unsent.empty() ? 0 : 1);
        EXPECT_EQ(result.err, notSent(unsent));
    };
    run("xnpr", {"*.txt"}, {"a.txt", "b.txt"});
    run("xnpr", {"*.pdf"}, {"*.pdf"});
    run("xnpr", {"?.doc", "x"}, {"c.doc", "x"});
    run("xnls", {"*.txt"}, {});
    run("xnpr", {docs.dir() + "/*.doc"}, {docs.dir() + "/c.doc"});
    std::vector<std::vector<std::string>> expected = {{"zOa.txt", "zOb.txt"},
                                                      {"zO*.pdf"},
                                                      {"zOc.doc", "zOx"},
                                                      {"zO*.txt"},
                                                      {"zO" + docs.dir() + "/c.doc"}};
    std::vector<std::string> texts = requests();
    ASSERT_EQ(texts.size(), expected.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(argumentLines(texts[i]), expected[i]) << i;
    }
}

TEST_F(XncmdTest, OutputAndErrorTextsReachTheirStreams)
{
    sim.setScript("rule any\n  err no such job\\n\n  out listing\\n\n  err again\n");
    ProgramResult result = program("xnls").run();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "listing\n");
    EXPECT_EQ(result.err, "xnls: no such job\nxnls: again");

    // A NUL byte is part of the text: what follows it is written too.
    sim.setScript("rule any\n  out before\\0after\n  err bad\\0worse\n");
    result = program("xnls").run();
    EXPECT_EQ(result.out, std::string("before\0after", 12));
    EXPECT_EQ(result.err, std::string("xnls: bad\0worse", 15));
}

// A document the server never asked for did not leave: xnpr says so of each such document and
// ends as for a refusal. A file asked for by its name alone (type 5) counts as asked for; a
// server's own refusal is said alone.
TEST_F(XncmdTest, DocumentsTheServerNeverAskedForFailThePrint)
{
    TempWorkspace docs;
    docs.write("report.txt", "figures\n");
    docs.write("other.txt", "more\n");
    auto xnpr = [&](std::vector<std::string> args) {
        ProgramRun run = program("xnpr", std::move(args));
        run.directory = docs.dir();
        return run.run();
    };
    // The end message alone.
    sim.setScript("rule command 10\n  end\n");
    ProgramResult result = xnpr({"report.txt"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, notSent({"report.txt"}));
    // One of two asked for, and output besides.
    sim.setScript("rule command 10\n  file 3 report.txt\n  out taken\\n\n");
    result = xnpr({"report.txt", "other.txt"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "taken\n");
    EXPECT_EQ(result.err, notSent({"other.txt"}));
    // Asked for by content and by name.
    sim.setScript("rule command 10\n  file 3 report.txt\n  file 5 other.txt\n  out taken\\n\n");
    result = xnpr({"report.txt", "other.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "taken\n");
    // A refusal is the server's to explain.
    sim.setScript("rule command 10\n  err no such printer\\n\n");
    result = xnpr({"report.txt"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "xnpr: no such printer\n");
    // The simulator's own road asks for every document.
    sim.setScript("");
    result = xnpr({"-P", "p1", "report.txt", "other.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("submitted to printer p1 (2 documents)"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.err, "");
}

// A server that sends output messages for ever: the program ends at the bound of one reply
// ("XN_REPLY_LIMIT", headers and texts together) with a message and exit code 1, having
// written the output up to the bound and nothing of the message that would cross it.
TEST_F(XncmdTest, AnEndlessReplyEndsAtItsBound)
{
    long sent = 0;
    LpdTestPeer peer([&](LpdTestPeer& p, int) {
        if (!p.receiveRequest())
            return;
        const std::string piece(1000, 'o');
        while (sent < 10000000 && p.protocol().sendWriteOut(1000, piece.data()) == 0)
            ++sent;
    });
    ProgramRun run = program("xnls");
    run.environment["XN_SOCKET"] = std::to_string(peer.port());
    run.environment["XN_REPLY_LIMIT"] = "100000";
    ProgramResult result = run.run();
    peer.finish();
    EXPECT_EQ(result.exitCode, 1);
    // 1010 bytes a message: the hundredth would pass 100000.
    EXPECT_EQ(result.out, std::string(99000, 'o'));
    EXPECT_EQ(result.err, "xnls: The reply of the server 127.0.0.1:" + std::to_string(peer.port()) +
                              " is longer than the client takes. The bound is 100000 bytes "
                              "(XN_REPLY_LIMIT).\n");
    EXPECT_LT(sent, 200);
}

// Output text goes to standard output as it arrives, in the bytes and order the server sent:
// texts far longer than a piece, several messages, non-ASCII and NUL bytes, error text between.
TEST_F(XncmdTest, OutputArrivesAsSentWhateverItsSize)
{
    auto escaped = [](const std::string& text) {
        std::string out;
        char hex[8];
        for (unsigned char c : text) {
            if (c >= 0x20 && c < 0x7f && c != '\\') {
                out += static_cast<char>(c);
            } else {
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
        }
        return out;
    };
    std::string big;
    for (int i = 0; big.size() < 300000; ++i)
        big += "job " + std::to_string(i) + " r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC" +
               std::string(1, static_cast<char>(i % 7 == 0 ? 0 : 'x')) + "\n";
    const std::string second = "\xE6\x97\xA5\xE6\x9C\xAC\n";
    sim.setScript("rule any\n  out " + escaped(big) + "\n  err between\\n\n  out " +
                  escaped(second) + "\n  out \n  out last\n");
    ProgramResult result = program("xnls", {"-P", "p1"}).run();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out == big + second + "last") << result.out.size();
    EXPECT_EQ(result.err, "xnls: between\n");
}

// Output that standard output cannot take is lost, so the run does not end in success.
TEST_F(XncmdTest, LostOutputIsAFailure)
{
    sim.setScript("rule any\n  out listing\\n\n");
    ProgramRun run =
        program("/bin/sh", {"-c", "exec \"$0\" >/dev/full", std::string(XN_BINARY_DIR) + "/xnls"});
    EXPECT_EQ(run.run().exitCode, 1);
}

TEST_F(XncmdTest, RequestedCommandsRunThroughTheShell)
{
    TempWorkspace work;
    struct Case {
        std::string commands;
        std::vector<std::string> made;
        int exitCode;
        std::string err; // a failed command is named with its exit code
    } cases[] = {
        {"touch a;touch b", {"a", "b"}, 0, ""},
        {"touch c;false", {"c"}, 1, "\"false\" (exit code 1)"},
        {"exit 3;touch d", {"d"}, 1, "\"exit 3\" (exit code 3)"},
        {"touch e;", {"e"}, 0, ""},
        {"touch f", {}, 0, ""},
    };
    for (const Case& c : cases) {
        sim.setScript("rule any\n  cmd " + c.commands + "\n  out after\n");
        ProgramRun run = program("xnls", {"x"});
        run.directory = work.dir();
        ProgramResult result = run.run();
        EXPECT_EQ(result.exitCode, c.exitCode) << c.commands << ": " << result.err;
        EXPECT_EQ(result.out, "after") << c.commands;
        if (c.err.empty())
            EXPECT_EQ(result.err, "") << c.commands;
        else
            EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        for (const std::string& file : c.made)
            EXPECT_TRUE(fs::exists(work.dir() + "/" + file)) << c.commands << " " << file;
    }
    EXPECT_FALSE(fs::exists(work.dir() + "/f"));
}

TEST_F(XncmdTest, ConnectionFailuresExitWithTwo)
{
    ProgramRun refused = program("xnls");
    refused.environment["XN_SOCKET"] = std::to_string(closedPort());
    ProgramResult result = refused.run();
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("xnls: ", 0), 0u);
    EXPECT_NE(result.err.find(". The connection was refused.\n"), std::string::npos)
        << "the system's reason follows the text: " << result.err;

    // A port setting that is no port is named, not taken for port 0 or wrapped round.
    for (const std::string& port : {std::string("port"), std::string(""),
                                    std::to_string(65536 + sim.port())}) {
        ProgramRun notNumber = program("xnls");
        notNumber.environment["XN_SOCKET"] = port;
        ProgramResult bad = notNumber.run();
        EXPECT_EQ(bad.exitCode, 2) << port;
        EXPECT_NE(bad.err.find("XN_SOCKET=" + port + " is not a number from 1 to 65535"),
                  std::string::npos)
            << bad.err;
    }
    EXPECT_TRUE(requests().empty());
}

// A file the server asks for that cannot be opened: the text says why, after its own words.
TEST_F(XncmdTest, FileThatCannotBeOpenedSaysWhy)
{
    const std::string missing = scratch.path("no-such-file");
    sim.setScript(""); // the simulator's own print, which asks for the file
    ProgramResult result = program("xnpr", {"-P", "p1", missing}).run();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("The file " + missing +
                              " cannot be accessed. No such file or directory.\n"),
              std::string::npos)
        << result.err;
}

TEST_F(XncmdTest, FailuresAfterTheConnectionExitWithOne)
{
    // The request refused, and the connection lost in the middle of the answer.
    // Each says what failed, and where.
    const std::string big = scratch.path("big.bin");
    std::ofstream(big) << std::string(3000000, 'b');
    const std::string server = "127.0.0.1:" + sim.portText();
    struct Case {
        std::string script;
        std::string out;
        std::string err;
    } cases[] = {
        {"connect nak-job\n", "", server + " refused the request"},
        {"rule any\n  out partial\n  close\n", "partial", server + " closed the connection"},
        {"rule any\n  ask 4 " + big + "\n  readframe\n  raw 00\n  close\n", "",
         "The file " + big + " could not be sent to the server"},
    };
    for (const Case& c : cases) {
        sim.setScript(c.script);
        ProgramResult result = program("xnls").run();
        EXPECT_EQ(result.exitCode, 1) << c.script;
        EXPECT_EQ(result.out, c.out) << c.script;
        EXPECT_EQ(result.err.rfind("xnls: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
}

// Standard input is read whole before the request goes out: a producer slower than the
// server's time-out loses nothing. Input that cannot be read, or sent, is said to be standard
// input and nothing of it reaches the server.
TEST_F(XncmdTest, StandardInputIsReadWholeBeforeTheRequest)
{
    SimulatorProcess impatient({"--timeout", "700"});
    ASSERT_TRUE(impatient.start());
    auto xnpr = [&](const std::string& shell) {
        ProgramRun run = program("sh");
        run.path = "/bin/sh";
        run.args = {"-c", shell};
        run.environment["XN_SOCKET"] = impatient.portText();
        run.environment["XNPR"] = std::string(XN_BINARY_DIR) + "/xnpr";
        return run.run();
    };
    impatient.setScript("rule any\n  file 4 -\n  out done\\n\n");
    ProgramResult slow = xnpr("for i in 1 2 3; do echo line $i; sleep 1; done | \"$XNPR\" -");
    EXPECT_EQ(slow.exitCode, 0) << slow.err;
    EXPECT_EQ(slow.out, "done\n");
    EXPECT_EQ(impatient.waitForLog("upload 1"),
              "upload 1 kind=blocks name=- length=21 file=1-1.upload blocks=21");
    EXPECT_EQ(impatient.readRecord("1-1.upload"), "line 1\nline 2\nline 3\n");

    struct Case {
        const char* name;
        const char* script;
        std::string shell;
        std::string cause;
    } cases[] = {
        {"a directory", "rule any\n  file 4 -\n", "\"$XNPR\" - < /",
         "(reading it: Is a directory)"},
        // It is kept where TMPDIR says, not in /tmp.
        {"a temporary folder that is not there", "rule any\n  file 4 -\n",
         "echo text | TMPDIR='" + scratch.path("nowhere") + "' \"$XNPR\" -",
         "(keeping it in a temporary file in " + scratch.path("nowhere") +
             ": No such file or directory)\n"},
        {"a server that goes away", "rule any\n  ask 4 -\n  readframe\n  raw 00\n  close\n",
         "head -c 300000 /dev/zero | \"$XNPR\" -", ""},
    };
    for (const Case& c : cases) {
        impatient.setScript(c.script);
        ProgramResult failed = xnpr(c.shell);
        EXPECT_EQ(failed.exitCode, 1) << c.name;
        EXPECT_EQ(failed.err.rfind("xnpr: Standard input could not be sent to the server.", 0), 0u)
            << c.name << ": " << failed.err;
        EXPECT_NE(failed.err.find(c.cause), std::string::npos) << c.name << ": " << failed.err;
        EXPECT_EQ(failed.err.find("file -"), std::string::npos) << c.name << ": " << failed.err;
    }
    size_t requests = 0, documents = 0;
    for (const std::string& line : impatient.log()) {
        requests += line.rfind("request ", 0) == 0;
        documents += line.rfind("upload ", 0) == 0;
    }
    EXPECT_EQ(requests, 2u) << "unreadable input sends no request";
    EXPECT_EQ(documents, 1u);
}

TEST_F(XncmdTest, DefaultPortIs6874)
{
    // In a network of its own the port is this test's, whatever else runs on the machine.
    ASSERT_TRUE(enterPrivateNetwork()) << "no private network namespace";
    SimulatorProcess standard;
    ASSERT_TRUE(standard.start(6874));
    standard.setScript("rule any\n  out standard port\n");
    ProgramRun run = program("xnls");
    run.environment["XN_SOCKET"] = std::nullopt;
    ProgramResult result = run.run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "standard port");
}

} // namespace
