// The spooler program as a user runs it: it loads a monitor build by name, lists the ports of
// the registry store and prints files through a port into the spool folder.
#include "MonitorWorkspace.h"
#include "SimulatorProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// What a store's line that is no key and no value is said to be.
const std::string notALine =
    "line 2 is malformed: it is neither a key line [KEY] nor a value line \"NAME\"=VALUE";

// Standard error without the registry's own lines about a store it cannot use, which come once
// from the platform beside the program's own line.
std::string withoutStoreLines(const std::string& err)
{
    std::string own;
    size_t at = 0;
    while (at < err.size()) {
        const size_t end = std::min(err.find('\n', at), err.size());
        const std::string line = err.substr(at, end - at);
        if (line.rfind("xnspool: the registry store ", 0) != 0)
            own += line + "\n";
        at = end + 1;
    }
    return own;
}

std::string randomBytes(size_t n)
{
    std::mt19937 generator(7);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// A port without a server: each document's job is kept, with its spool file, for a later try.
const char* const NO_SERVER = "EndDocPort failed (error 67)";

class XnspoolTest : public ::testing::TestWithParam<std::string>
{
protected:
    MonitorWorkspace ws;
};

TEST_P(XnspoolTest, ListsThePortsOfTheRegistry)
{
    // Before the first port is added there is no port list: no port, and no failure.
    ProgramResult none = ws.xnspool(GetParam(), {"ports"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "");

    ws.addEmptyPortList();
    ProgramResult empty = ws.xnspool(GetParam(), {"ports"});
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_EQ(empty.out, "");

    ws.addPort("LV1:", {});
    ws.addPort("Drucker \xC3\xBC", {});
    ProgramResult two = ws.xnspool(GetParam(), {"ports"});
    EXPECT_EQ(two.exitCode, 0) << two.err;
    EXPECT_EQ(two.out, "LV1:\tLocal Port\tLumaset Vuzedi\n"
                       "Drucker \xC3\xBC\tLocal Port\tLumaset Vuzedi\n");
}

// show-port reads the port's values from the registry, without the monitor; the build option
// makes no difference to it.
TEST(Xnspool, ShowPortPrintsAPortsSettings)
{
    MonitorWorkspace ws;
    ws.addPort("LV1:", {{"Host", "print.example"},
                        {"Port", "6874"},
                        {"Printer", "p1"},
                        {"Server", "Lumaset Manager"},
                        {"Device", "printer"}});
    ws.addPort("LV2:", {{"Host", ""}, {"Port", ""}, {"Printer", ""}, {"Server", ""}});
    struct Case {
        std::string name;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {"LV1:", 0,
         "Host=print.example\nPort=6874\nPrinter=p1\nServer=Lumaset Manager\n"
         "Device=printer\n",
         ""},
        {"lv2:", 0, "Host=\nPort=\nPrinter=\nServer=\n", ""},
        // A port that is not there is refused naming the ports there are, as print does.
        {"LV9:", 1, "", "xnspool: there is no port \"LV9:\"; the ports are: LV1:, LV2:\n"},
        {"LV1:\\..", 1, "", "xnspool: there is no port \"LV1:\\..\"; the ports are: LV1:, LV2:\n"},
        {"", 1, "", "xnspool: there is no port \"\"; the ports are: LV1:, LV2:\n"},
    };
    for (const Case& c : cases) {
        ProgramResult shown = ws.xnspool("nt", {"show-port", c.name});
        EXPECT_EQ(shown.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(shown.out, c.out) << c.name;
        EXPECT_EQ(shown.err, c.err) << c.name;
    }
}

TEST_P(XnspoolTest, SpoolFilesHoldExactlyTheBytesWritten)
{
    ws.addPort("LV1:", {});
    const std::string big = randomBytes(100000);
    ws.write("big", big);
    ws.write("empty", "");
    ProgramResult printed = ws.xnspool(GetParam(),
                                       {"print", "--port", "LV1:", "--printer", "Laser", "--user",
                                        "alice", ws.path("big"), "-", ws.path("empty")},
                                       "from standard input\n");
    // The port names no server: every document ends with the refusal of EndDocPort, and the
    // spool files stay, each named with how to print it again. Nobody can see the monitor's
    // message boxes here: what they said is in the one line of each job, and nowhere else.
    EXPECT_EQ(printed.exitCode, 1);
    std::vector<std::string> expected;
    int job = 1;
    for (const std::string& document :
         {ws.path("big"), std::string("Standard input"), ws.path("empty")}) {
        expected.push_back("xnspool: job " + std::to_string(job++) + " \"" + document +
                           "\" of printer Laser was not printed: " + NO_SERVER +
                           ": Enter the host name of the server. Its spool file " + ws.spoolDir() +
                           "/F is kept: print it again with \"xnspool print --port LV1: " +
                           ws.spoolDir() + "/F\", then delete it");
    }
    std::vector<std::string> lines;
    std::istringstream err(printed.err);
    // The leak checker's note of the suppressions it used ends the output of a sanitized run; a
    // leak itself would change the exit code.
    for (std::string line; std::getline(err, line) && line.rfind("-----", 0) != 0;)
        lines.push_back(std::regex_replace(line, std::regex("[0-9a-f]+(_[0-9]+)?\\.SPL"), "F"));
    EXPECT_EQ(lines, expected) << printed.err;
    std::vector<std::string> files = ws.spoolFiles();
    ASSERT_EQ(files.size(), 3u) << "one file per document, even within one second";
    std::vector<std::string> contents;
    for (const std::string& name : files) {
        EXPECT_NE(name.find(".SPL"), std::string::npos);
        contents.push_back(ws.read("spool/" + name));
    }
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"", "from standard input\n", big}));
}

// Documents whose lengths fall on either side of the pieces a spooler hands over, and a large
// one of odd length, from files and from standard input: each spool file holds its document
// byte for byte.
TEST_P(XnspoolTest, DocumentsOfAnyLengthAreSpooledWhole)
{
    ws.addPort("LV1:", {});
    const std::string all = randomBytes((3 << 20) + 12345);
    const size_t lengths[] = {1, 16383, 16385, 65535, 65536, 65537, all.size()};
    for (const size_t length : lengths) {
        const std::string document = all.substr(all.size() - length);
        const std::string name = "doc" + std::to_string(length);
        ws.write(name, document);
        for (const bool fromInput : {false, true}) {
            SCOPED_TRACE(name + (fromInput ? " from standard input" : ""));
            for (const std::string& spooled : ws.spoolFiles())
                fs::remove(ws.spoolDir() + "/" + spooled);
            const ProgramResult printed =
                ws.xnspool(GetParam(), {"print", "--port", "LV1:", fromInput ? "-" : ws.path(name)},
                           fromInput ? document : "");
            EXPECT_THAT(printed.err, ::testing::HasSubstr(NO_SERVER));
            const std::vector<std::string> files = ws.spoolFiles();
            ASSERT_EQ(files.size(), 1u) << printed.err;
            const std::string spooled = ws.read("spool/" + files[0]);
            EXPECT_EQ(spooled.size(), length);
            EXPECT_TRUE(spooled == document) << "the spool file differs from the document";
        }
    }
}

TEST_P(XnspoolTest, AnotherDocumentsSpoolFileIsNeverTruncated)
{
    ws.addPort("LV1:", {});
    ws.addPort("LV2:", {});
    // Files named as spool files of the next seconds are there already, as another port's.
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> taken;
    for (std::time_t t = now; t < now + 5; ++t) {
        char name[32];
        std::snprintf(name, sizeof name, "%lx.SPL", static_cast<unsigned long>(t));
        taken.push_back(name);
        ws.write("spool/" + taken.back(), "another document");
    }
    ws.write("doc", "mine");
    ProgramResult printed = ws.xnspool(GetParam(), {"print", "--port", "LV2:", ws.path("doc")});
    EXPECT_EQ(printed.exitCode, 1);
    for (const std::string& name : taken)
        EXPECT_EQ(ws.read("spool/" + name), "another document") << name;
    std::vector<std::string> files = ws.spoolFiles();
    ASSERT_EQ(files.size(), taken.size() + 1);
    for (const std::string& name : files) {
        if (std::find(taken.begin(), taken.end(), name) == taken.end()) {
            EXPECT_EQ(ws.read("spool/" + name), "mine");
            EXPECT_NE(name.find("_1.SPL"), std::string::npos) << name;
        }
    }
}

TEST_P(XnspoolTest, FailuresEndWithAnErrorAndLoseNothing)
{
    ws.addPort("LV1:", {});
    ws.write("doc", "text");
    // A spool folder that is not there: StartDocPort fails, no EndDocPort follows.
    ws.setConfiguration("SpoolDir", ws.path("missing"));
    ProgramResult noFolder = ws.xnspool(GetParam(), {"print", "--port", "LV1:", ws.path("doc")});
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_NE(noFolder.err.find("StartDocPort failed (error 2)"), std::string::npos)
        << noFolder.err;
    EXPECT_EQ(noFolder.err.find("EndDocPort"), std::string::npos);

    ProgramResult noFile =
        ws.xnspool(GetParam(), {"print", "--port", "LV1:", ws.path("no-such-file")});
    EXPECT_EQ(noFile.exitCode, 1);
    EXPECT_NE(noFile.err.find("cannot be opened"), std::string::npos) << noFile.err;
    // An empty name reads as one.
    const ProgramResult emptyName = ws.xnspool(GetParam(), {"print", "--port", "LV1:", ""});
    EXPECT_EQ(emptyName.exitCode, 1);
    EXPECT_EQ(emptyName.err, "xnspool: \"\" cannot be opened: No such file or directory\n");

    // A wrong argument: what was wrong, then the usage, on standard error; nothing on standard
    // output, exit 2.
    const struct {
        std::vector<std::string> args;
        std::string wrong;
    } wrongLines[] = {
        {{}, "no command given"},
        {{"print", ws.path("doc")}, "print needs --port NAME"},
        {{"print", "--port", "LV1:"}, "print needs a file to print, or - for standard input"},
        {{"print", "--port"}, "--port needs a value"},
        {{"print", "--prot", "LV1:", ws.path("doc")}, "unknown option --prot"},
        {{"print", "--colour", "red", "--port", "x", "f"}, "unknown option --colour"},
        {{"configure-port"}, "configure-port needs the name of a port"},
        {{"show-port", "LV1:", "LV2:"}, "show-port takes one port name, not also \"LV2:\""},
        {{"ports", "all"}, "ports takes no argument, not \"all\""},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
    };
    for (const auto& line : wrongLines) {
        const ProgramResult wrong = ws.xnspool(GetParam(), line.args);
        EXPECT_EQ(wrong.exitCode, 2) << line.wrong;
        EXPECT_EQ(wrong.out, "") << line.wrong;
        EXPECT_THAT(wrong.err, ::testing::StartsWith("xnspool: " + line.wrong + "\nusage: xnspool "))
            << wrong.err;
    }
    // A --build it does not know is said before the rest is looked at.
    for (const auto& [args, wrongLine] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--build", "96", "ports"}, "xnspool: --build takes nt or 95, not \"96\"\n"},
             {{"--build"}, "xnspool: --build needs nt or 95\n"}}) {
        ProgramRun run;
        run.path = XN_BINARY_DIR "/xnspool";
        run.args = args;
        run.environment["XN_REGISTRY"] = ws.path("registry");
        const ProgramResult wrong = run.run();
        EXPECT_EQ(wrong.exitCode, 2) << wrongLine;
        EXPECT_THAT(wrong.err, ::testing::StartsWith(wrongLine + "usage: xnspool ")) << wrong.err;
    }
}

// --help, wherever it stands, answers with the usage on standard output and 0, and starts
// nothing: neither the store (here one that does not parse) nor the monitor is read, nothing
// is spooled.
TEST_P(XnspoolTest, HelpPrintsTheUsageAndStartsNothing)
{
    ws.addPort("LV1:", {});
    ws.write("doc", "text");
    ws.write("registry", ws.read("registry") + "not a value\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"},
          {"-h"},
          {"print", "--port", "LV1:", "--help", ws.path("doc")},
          {"configure-port", "-h"},
          {"add-port", "--help"},
          {"show-port", "--help"}}) {
        SCOPED_TRACE(args[0]);
        const ProgramResult help = ws.xnspool(GetParam(), args);
        EXPECT_EQ(help.exitCode, 0) << help.err;
        EXPECT_THAT(help.out, ::testing::StartsWith("usage: xnspool [--build nt|95] ports\n"));
        EXPECT_THAT(help.out, ::testing::HasSubstr("XN_UI_SCRIPT"));
        EXPECT_EQ(help.err, "");
    }
    EXPECT_THAT(ws.spoolFiles(), ::testing::IsEmpty());
}

TEST_P(XnspoolTest, MonitorThatCannotAttachEndsTheRun)
{
    // The monitor without the resource library beside it refuses to attach.
    fs::create_directory(ws.path("bin"));
    for (const auto& entry : fs::directory_iterator(XN_BINARY_DIR)) {
        const std::string name = entry.path().filename().string();
        if ((name.rfind("lib", 0) == 0 && entry.path().extension() == ".so" &&
             name != "libxnresrc.so") ||
            name == "xnspool")
            fs::copy(entry.path(), ws.path("bin/" + name));
    }
    ProgramRun run;
    run.path = ws.path("bin/xnspool");
    run.args = {"--build", GetParam(), "ports"};
    run.environment["XN_REGISTRY"] = ws.path("registry");
    run.directory = ws.dir(); // the build folder, holding the library, is no search path
    ProgramResult refused = run.run();
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("cannot be loaded (error 1114)"), std::string::npos) << refused.err;
}

TEST_P(XnspoolTest, PortKeyTooLongForANameIsSkipped)
{
    ws.addPort("LV1:", {});
    const std::string longName(300, 'P');
    ws.addPort(longName, {});
    ws.addPort("LV2:", {});
    ProgramResult listed = ws.xnspool(GetParam(), {"ports"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "LV1:\tLocal Port\tLumaset Vuzedi\nLV2:\tLocal Port\tLumaset Vuzedi\n");
    EXPECT_EQ(listed.err, "Lumaset Vuzedi: the port key \"" + longName.substr(0, 40) +
                              "...\" (300 characters) is longer than a port name can be (260) and "
                              "is skipped\n")
        << "one warning, however often the ports are listed";
}

// A registry store that cannot be read names no spool folder: nothing is spooled, anywhere.
// The spooler runs in a mount namespace whose root is read-only, so that a spool file written
// beside the process or into "/" could not litter the machine.
TEST_P(XnspoolTest, NoSpoolFolderNoSpoolFile)
{
    if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0)
        GTEST_SKIP() << "a mount namespace with a read-only root needs root and unshare";
    ws.addPort(
        "LV1:",
        {{"Host", "127.0.0.1"}, {"Port", "1"}, {"Printer", "p1"}, {"Server", "Lumaset Manager"}});
    ws.write("doc", "text");
    const std::string store = ws.read("registry");
    const std::string cut = store.substr(0, store.find("\"SpoolDir\"") + 14);
    const int cutLine = static_cast<int>(std::count(cut.begin(), cut.end(), '\n')) + 1;
    // A store that cannot be read lists no port: the print stops before anything is spooled.
    // A store without the value names no spool folder: the document is refused at its start.
    const std::string storeFault = "xnspool: EnumPorts failed (error 1009): The configuration "
                                   "registry database is corrupt: the registry store " +
                                   ws.path("registry") + ": ";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string line;
    };
    const Case cases[] = {
        {"cut in the middle of a line", [&] { ws.write("registry", cut); },
         storeFault + "line " + std::to_string(cutLine) +
             " is malformed: the value is none of \"TEXT\", dword:HHHHHHHH or hex:HH,HH....\n"},
        {"a folder",
         [&] {
             fs::remove(ws.path("registry"));
             fs::create_directory(ws.path("registry"));
         },
         storeFault + "not a regular file.\n"},
        {"missing", [&] { fs::remove_all(ws.path("registry")); },
         "xnspool: there is no port \"LV1:\"; the registry store " + ws.path("registry") +
             " does not exist (XN_REGISTRY names the store), so the monitor has no port yet "
             "(xnspool add-port adds one)\n"},
        {"without the value",
         [&] {
             fs::remove_all(ws.path("registry"));
             ws.addPort("LV1:", {});
         },
         "\" of printer LV1: was not printed: StartDocPort failed (error 3): No document can be "
         "spooled: the spool folder is not set. The registry store " +
             ws.path("registry") +
             ": it has no value \"SpoolDir\" under HKEY_LOCAL_MACHINE\\Software\\Norvel\\"
             "Lumaset Vuzedi\\Configuration.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        ProgramRun run;
        run.path = "/usr/bin/unshare";
        run.args = {"-m",
                    "--propagation",
                    "private",
                    "/bin/sh",
                    "-c",
                    "mount -o remount,bind,ro / && exec \"$0\" \"$@\"",
                    XN_BINARY_DIR "/xnspool",
                    "--build",
                    GetParam(),
                    "print",
                    "--port",
                    "LV1:",
                    ws.path("doc")};
        run.environment["XN_REGISTRY"] = ws.path("registry");
        run.directory = ws.dir();
        const ProgramResult printed = run.run();
        EXPECT_EQ(printed.exitCode, 1) << printed.err;
        EXPECT_THAT(printed.err, ::testing::HasSubstr(c.line));
        const std::string own = withoutStoreLines(printed.err);
        EXPECT_EQ(own.find("xnspool:"), own.rfind("xnspool:")) << "said once";
        EXPECT_THAT(printed.err, ::testing::Not(::testing::HasSubstr("host name")));
        for (const auto& entry : fs::directory_iterator(ws.dir()))
            EXPECT_NE(entry.path().extension(), ".SPL") << entry.path();
    }
    for (const auto& entry : fs::directory_iterator("/"))
        EXPECT_NE(entry.path().extension(), ".SPL") << entry.path();
}

// A spool folder on a full disk: the spooler program says the disk is full, not that access
// was denied, and what could not be spooled whole is removed, so the next document has the
// room. The folder is a small memory file system in a mount namespace of its own, listed there.
TEST_P(XnspoolTest, FullDiskIsReportedAsFullAndLeavesNothing)
{
    if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0)
        GTEST_SKIP() << "a file system of its own needs root and unshare";
    ws.addPort("LV1:", {});
    ws.write("big", randomBytes(1 << 20));
    ws.write("small", "a small document");
    const std::string xnspool =
        std::string(XN_BINARY_DIR "/xnspool --build ") + GetParam() + " print --port LV1: ";
    ProgramRun run;
    run.path = "/usr/bin/unshare";
    run.args = {"-m",
                "--propagation",
                "private",
                "/bin/sh",
                "-c",
                "mount -t tmpfs -o size=64k tmpfs '" + ws.spoolDir() + "' || exit 9\n" + xnspool +
                    "'" + ws.path("big") + "'; echo \"big $?\"\n" + xnspool + "'" + ws.path("big") +
                    "'; echo \"big $?\"\n" + xnspool + "'" + ws.path("small") +
                    "'; echo \"small $?\"\nls -A '" + ws.spoolDir() + "'\n"};
    run.environment["XN_REGISTRY"] = ws.path("registry");
    const ProgramResult printed = run.run();
    std::vector<std::string> out;
    std::istringstream lines(printed.out);
    for (std::string line; std::getline(lines, line);)
        out.push_back(line);
    ASSERT_EQ(out.size(), 4u) << printed.out << printed.err;
    EXPECT_EQ(out[0], "big 1");
    EXPECT_EQ(out[1], "big 1");
    EXPECT_EQ(out[2], "small 1");
    // Only the small document's file, kept as its port names no server.
    EXPECT_THAT(out[3], ::testing::EndsWith(".SPL"));
    EXPECT_THAT(printed.err, ::testing::HasSubstr(" failed (error 112): The spool file "));
    EXPECT_THAT(printed.err,
                ::testing::HasSubstr(" could not be written whole and is removed: There is not "
                                     "enough space on the disk."));
    EXPECT_THAT(printed.err, ::testing::Not(::testing::HasSubstr("(error 5)")));
    EXPECT_THAT(printed.err, ::testing::HasSubstr(std::string(NO_SERVER) +
                                                  ": Enter the host name of the "
                                                  "server. Its spool file " +
                                                  ws.spoolDir() + "/" + out[3] + " is kept"));
    EXPECT_THAT(ws.spoolFiles(), ::testing::IsEmpty()) << "it all stayed in the namespace";
}

// As a spooler does, xnspool prints only to a port its monitor lists: a name typed wrong is
// refused before anything is spooled, naming the ports there are.
TEST_P(XnspoolTest, PrintsOnlyToAPortTheMonitorLists)
{
    ws.write("doc", "text");
    ProgramResult none = ws.xnspool(GetParam(), {"print", "--port", "LV1:", ws.path("doc")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "xnspool: there is no port \"LV1:\"; the registry store " +
                            ws.path("registry") +
                            " holds no port yet (xnspool add-port adds one)\n");

    ws.addPort("LV1:", {});
    ws.addPort("LV2:", {});
    for (const char* typed : {"LV9:", "LV1", "LV1: "}) {
        // Configuring or deleting a port takes only a listed one as well.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"print", "--port", typed, ws.path("doc")},
              {"configure-port", typed},
              {"delete-port", typed}}) {
            ProgramResult refused = ws.xnspool(GetParam(), args);
            EXPECT_EQ(refused.exitCode, 1) << typed << " " << args[0];
            EXPECT_EQ(refused.err, std::string("xnspool: there is no port \"") + typed +
                                       "\"; the ports are: LV1:, LV2:\n");
        }
    }
    EXPECT_THAT(ws.spoolFiles(), ::testing::IsEmpty()) << "nothing spooled for a wrong name";

    // Port names are the same in other letters, as the monitor takes them.
    ProgramResult other = ws.xnspool(GetParam(), {"print", "--port", "lv2:", ws.path("doc")});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_THAT(other.err, ::testing::HasSubstr(NO_SERVER)) << "it reached the monitor's port";
    EXPECT_EQ(ws.spoolFiles().size(), 1u);
}

// The registry's values and faults as the user meets them: a spool folder's path longer than
// its buffer is said to be too long, and a malformed store is named with its fault, once.
TEST_P(XnspoolTest, RegistryFaultsAreNamedOnce)
{
    ws.addPort("LV1:", {});
    ws.write("doc", "text");
    ws.setConfiguration("SpoolDir", ws.path(std::string(600, 'd')));
    ProgramResult tooLong = ws.xnspool(GetParam(), {"print", "--port", "LV1:", ws.path("doc")});
    EXPECT_EQ(tooLong.exitCode, 1);
    EXPECT_THAT(tooLong.err, ::testing::HasSubstr(
                                 "its value \"SpoolDir\" is too long: a spool folder's path takes "
                                 "at most 511 bytes."));
    EXPECT_THAT(tooLong.err, ::testing::Not(::testing::HasSubstr("More data")));

    ws.write("registry", "[HKEY_LOCAL_MACHINE\\Software]\nnot a value\n");
    ProgramResult malformed = ws.xnspool(GetParam(), {"ports"});
    EXPECT_EQ(malformed.exitCode, 1);
    const std::string line = "xnspool: EnumPorts failed (error 1009): The configuration registry "
                             "database is corrupt: the registry store " +
                             ws.path("registry") + ": " + notALine + ".\n";
    EXPECT_THAT(malformed.err, ::testing::HasSubstr(line));
    const std::string ownLines = withoutStoreLines(malformed.err);
    EXPECT_EQ(ownLines.find("xnspool:"), ownLines.rfind("xnspool:")) << malformed.err;
    // show-port reads the store itself: its fault is named, not taken for a missing port.
    ProgramResult shown = ws.xnspool(GetParam(), {"show-port", "LV1:"});
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_THAT(shown.err, ::testing::HasSubstr(
                               "xnspool: the port \"LV1:\" cannot be read (error 1009): The "
                               "configuration registry database is corrupt: the registry store " +
                               ws.path("registry") + ": " + notALine + ".\n"));
    EXPECT_THAT(shown.err, ::testing::Not(::testing::HasSubstr("there is no port")));

    // A print reads the store on several roads: the platform says the fault once, and
    // xnspool's own line names the line.
    ProgramResult printed = ws.xnspool(GetParam(), {"print", "--port", "LV1:", ws.path("doc")});
    EXPECT_EQ(printed.exitCode, 1);
    EXPECT_THAT(printed.err, ::testing::HasSubstr("registry store " + ws.path("registry") +
                                                  ": " + notALine + ".\n"));
    const std::string own = withoutStoreLines(printed.err);
    EXPECT_EQ(own.find("xnspool:"), own.rfind("xnspool:")) << printed.err;
    const std::string platformLine = "xnspool: the registry store " + ws.path("registry") +
                                     " cannot be used: " + notALine + "\n";
    for (const ProgramResult* run : {&malformed, &shown, &printed}) {
        const size_t first = run->err.find(platformLine);
        EXPECT_NE(first, std::string::npos) << run->err;
        EXPECT_EQ(first, run->err.rfind(platformLine)) << run->err;
    }
}

// Among thousands of ports a print takes its own port's values, named in any letter case: of a
// port named again further down, and of a value named twice, the first counts.
TEST_P(XnspoolTest, APrintFindsItsPortAmongThousands)
{
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    ws.setConfiguration("InstallPath", ws.path("install"));
    ws.write("doc", "the document");
    const std::string ports = "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Print\\"
                              "Monitors\\Lumaset Vuzedi\\Ports\\";
    auto port = [&](const std::string& name, const std::string& printer) {
        return ports + name + "]\n\"Host\"=\"127.0.0.1\"\n\"Port\"=\"" + sim.portText() +
               "\"\n\"Printer\"=\"" + printer + "\"\n\"Server\"=\"Lumaset Manager\"\n";
    };
    std::string store = ws.read("registry") + "\n";
    for (int i = 1; i <= 3000; ++i) {
        store += port("LV" + std::to_string(i) + ":", "p2");
        if (i == 1500)
            store += port("Middle:", "p1") + "\"printer\"=\"p3\"\n";
    }
    store += port("middle:", "p3");
    ws.write("registry", store);
    const struct {
        std::string port;
        std::string printer;
    } cases[] = {{"MIDDLE:", "p1"}, {"LV3000:", "p2"}, {"lv1:", "p2"}};
    for (const auto& c : cases) {
        const ProgramResult printed =
            ws.xnspool(GetParam(), {"print", "--port", c.port, ws.path("doc")});
        EXPECT_EQ(printed.exitCode, 0) << c.port << ": " << printed.err;
        const auto requests = sim.requests();
        ASSERT_FALSE(requests.empty()) << c.port;
        EXPECT_THAT(
            requests.back().second,
            ::testing::ContainsRegex("1\\.0\\.10175\\.1\\.3\\.1\\.43 = +\"" + c.printer + "\""))
            << c.port;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, XnspoolTest, ::testing::Values("nt", "95"),
                         [](const auto& info) { return info.param == "nt" ? "NT" : "W95"; });

} // namespace
