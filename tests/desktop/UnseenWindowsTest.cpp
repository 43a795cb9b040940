// Every windowed program run where no person can see a window: no display, no offscreen
// platform asked for, no script. None takes that for a person's answer: each says on standard
// error why it did not do its work and ends non-zero, and none leaves Qt a word to say.
#include "ClosedPort.h"
#include "MonitorWorkspace.h"
#include "ProgramRun.h"
#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace
{

// The program with nobody there: the variables that name a display, a platform or a script
// removed, and no session runtime folder (a console's shell, root's).
ProgramResult runUnseen(const std::string& program, const std::vector<std::string>& args,
                        const TempWorkspace& ws)
{
    // Each name set to std::nullopt is taken out of the child's environment rather than set to an
    // empty value.
    ProgramRun run;
    run.path = program;
    run.args = args;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XN_UI_SCRIPT",
                             "XN_UI_LOG", "XDG_RUNTIME_DIR"})
        run.environment[name] = std::nullopt;
    run.environment["XN_WINDOW_TITLES"] = ws.path("titles");
    // Turning off AddressSanitizer's leak check at exit keeps a leak report out of standard error,
    // which every test compares whole. It also keeps the exit code from changing.
    run.environment["ASAN_OPTIONS"] = "detect_leaks=0";
    return run.run();
}

// Lines of text, each ended by a line feed.
std::string lines(const std::vector<std::string>& all)
{
    // Builds the exact standard-error text for several messages. Every message, the last one too,
    // ends with a line feed.
    std::string text;
    for (const std::string& line : all)
        text += line + "\n";
    return text;
}

TEST(UnseenWindowsTest, TheLoginAndTheJobListSayTheyCannotBeShown)
{
    TempWorkspace ws;
    ProgramResult login = runUnseen(XN_BINARY_DIR "/dcelogin", {}, ws);
    EXPECT_EQ(login.exitCode, 1);
    EXPECT_EQ(login.err, "dcelogin: the login window cannot be shown: nobody can see it (no "
                         "display, and no script answer)\n");

    // The job list's message box comes on standard error, caption first.
    const std::string port = std::to_string(closedPort());
    ProgramResult jobs = runUnseen(XN_BINARY_DIR "/lujobs", {"127.0.0.1", port, "p1"}, ws);
    EXPECT_EQ(jobs.exitCode, 1);
    // The connection error comes before the window message. Exact equality means no other line,
    // such as a Qt warning, may appear on standard error.
    EXPECT_EQ(jobs.err, lines({"lujobs: Cannot connect to the server 127.0.0.1:" + port +
                                   ". The connection was refused.",
                               "lujobs: the job list cannot be shown: nobody can see it (no "
                               "display, and no script answer)"}));
}

TEST(UnseenWindowsTest, TheReceiverSaysItCannotBeShown)
{
    // Without root or an executable unshare the test is skipped rather than failed, since another
    // program may hold port 25.
    if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0)
        GTEST_SKIP() << "the receiver's port 25 is taken in a network namespace of its own, "
                        "which needs root and unshare";
    TempWorkspace ws;
    // unshare -n runs lunotif in a network namespace of its own, where port 25 is free. The
    // remaining variables are still removed by runUnseen.
    ProgramResult receiver =
        runUnseen("/usr/bin/unshare", {"-n", XN_BINARY_DIR "/lunotif"}, ws);
    EXPECT_EQ(receiver.exitCode, 1);
    EXPECT_EQ(receiver.err, "lunotif: the receiver's window cannot be shown: nobody can see it "
                            "(no display, and no script answer)\n");
}

TEST(UnseenWindowsTest, PortDialogsNobodySeesChangeNothing)
{
    MonitorWorkspace ws;
    ws.addEmptyPortList();
    // The line says what would answer the dialog.
    const std::string because =
        " failed (error 1903): The requested operation requires an interactive window station. "
        "No one can answer the monitor's window here: give xnspool a display (DISPLAY) for a "
        "person to answer it, or a script of answers named by XN_UI_SCRIPT (the README shows its "
        "lines).\n";
    // With no display and no script, add-port fails with error 1903 and exit 1. The message points
    // the user to DISPLAY or XN_UI_SCRIPT.
    ProgramResult add = runUnseen(XN_BINARY_DIR "/xnspool", {"add-port"}, ws);
    EXPECT_EQ(add.exitCode, 1);
    EXPECT_EQ(add.err, "xnspool: AddPort" + because);
    std::map<std::string, std::string> values;
    // The port is given one known value first, so that a configure-port that changed anything
    // would show in the comparison below.
    ws.addPort("LV1:", {{"Host", "h"}});
    ProgramResult configure = runUnseen(XN_BINARY_DIR "/xnspool", {"configure-port", "LV1:"}, ws);
    EXPECT_EQ(configure.exitCode, 1);
    EXPECT_EQ(configure.err, "xnspool: ConfigurePort" + because);
    // portValues fills values with the port's stored values after the failed configure-port; only
    // Host=h may be there.
    ASSERT_TRUE(ws.portValues("LV1:", values));
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"Host", "h"}}));
}

TEST(UnseenWindowsTest, APlugInDestinationNobodySawKeepsTheHostsFile)
{
    TempWorkspace ws;
    ws.write("fax.txt", "to be faxed");
    const std::string port = std::to_string(closedPort());
    ProgramResult fax = runUnseen(XN_BINARY_DIR "/xnprinthost",
                                  {"print", "127.0.0.1", port, "fax1", "1", ws.path("fax.txt")}, ws);
    // An unanswered plug-in window ends the print with exit 3.
    EXPECT_EQ(fax.exitCode, 3);
    // Only standard output's first line is compared. If there is no line feed, find gives npos and
    // substr takes the whole text.
    EXPECT_EQ(fax.out.substr(0, fax.out.find('\n')), "result=1 out=0");
    EXPECT_EQ(fax.err, "xnprinthost: " + ws.path("fax.txt") +
                           " was not printed (error 1903: The requested operation requires an "
                           "interactive window station.); it is kept, print it again once the "
                           "cause is mended. No one can answer the plug-in's window here: give "
                           "xnprinthost a display (DISPLAY) for a person to answer it, or a "
                           "script of answers named by XN_UI_SCRIPT (the README shows its "
                           "lines).\n");
    // The job's file keeps its content, so the fax can be printed again.
    EXPECT_EQ(ws.read("fax.txt"), "to be faxed") << "nobody cancelled the fax";
}

// A script line that cannot be used is said on standard error, with its file, line and why, by
// every program that takes a script; what then could not be answered does not send the user
// for a script they gave.
TEST(UnseenWindowsTest, AScriptLineThatCannotBeUsedIsSaidOnStandardError)
{
    MonitorWorkspace ws;
    ws.addEmptyPortList();
    ws.write("fax.txt", "to be faxed");
    const std::string port = std::to_string(closedPort());
    // The "answers" file is written after the table is built, but before the first run reads it.
    const std::string script = ws.path("answers");
    const std::string noStep = "\"1\" is no step (set, check, choose, click, focus, page, select, "
                               "label, column, key, answer, path, cancel, state)";
    const std::string noAnswer =
        "the script of answers that XN_UI_SCRIPT names (" + script +
        ") holds no answer for it that can be used (the README shows its lines).";
    const std::string fault = "(XN_UI_SCRIPT) cannot be used, line 2: bad step \"1\": " + noStep;
    // This path is never written, so the last case covers a script that cannot be opened.
    const std::string missing = ws.path("no-such-answers");
    // In each case, err is the whole expected standard error. The script's fault is always first,
    // and the program's own failure line follows it.
    const struct {
        std::string script;
        std::string program;
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        {script,
         "xnspool",
         {"add-port"},
         1,
         lines({"xnspool: the answer script " + script + " " + fault,
                "xnspool: AddPort failed (error 1903): The requested operation requires an "
                "interactive window station. No one can answer the monitor's window here: " +
                    noAnswer})},
        {script,
         "xnprinthost",
         {"print", "127.0.0.1", port, "fax1", "1", ws.path("fax.txt")},
         3,
         lines({"xnprinthost: the answer script " + script + " " + fault,
                "xnprinthost: " + ws.path("fax.txt") +
                    " was not printed (error 1903: The requested operation requires an "
                    "interactive window station.); it is kept, print it again once the cause "
                    "is mended. No one can answer the plug-in's window here: " +
                    noAnswer})},
        {script,
         "dcelogin",
         {},
         1,
         lines({"dcelogin: the answer script " + script + " " + fault,
                "dcelogin: the login window cannot be shown: nobody can see it (no display, and "
                "no script answer)"})},
        {script,
         "lujobs",
         {"127.0.0.1", port, "p1"},
         1,
         lines({"lujobs: the answer script " + script + " " + fault,
                "lujobs: Cannot connect to the server 127.0.0.1:" + port +
                    ". The connection was refused.",
                "lujobs: the job list cannot be shown: nobody can see it (no display, and no "
                "script answer)"})},
        // A script that cannot be read at all.
        {missing,
         "dcelogin",
         {},
         1,
         lines({"dcelogin: the answer script " + missing +
                    " (XN_UI_SCRIPT) cannot be used, it cannot be read: No such file or directory",
                "dcelogin: the login window cannot be shown: nobody can see it (no display, and "
                "no script answer)"})},
    };
    // The key "msgbox *" is accepted, so only the step after it is refused.
    ws.write("answers", "# a box answered by its button\nmsgbox *: 1\n");
    // Unlike runUnseen, each run names the offscreen platform and a script, so a window could be
    // made. No person sees it, and the script's answers are refused.
    for (const auto& c : cases) {
        ProgramRun run;
        run.path = XN_BINARY_DIR "/" + c.program;
        run.args = c.args;
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XN_UI_LOG", "XDG_RUNTIME_DIR"})
            run.environment[name] = std::nullopt;
        // For xnspool and xnprinthost, with a script named, the failure message says the script
        // has no usable answer, instead of asking for a display.
        run.environment["QT_QPA_PLATFORM"] = "offscreen";
        run.environment["XN_UI_SCRIPT"] = c.script;
        run.environment["XN_WINDOW_TITLES"] = ws.path("titles");
        run.environment["ASAN_OPTIONS"] = "detect_leaks=0";
        const ProgramResult ended = run.run();
        EXPECT_EQ(ended.exitCode, c.exitCode) << c.program;
        EXPECT_EQ(ended.err, c.err) << c.program;
    }
    // No run with a refused script may cancel the fax, so the file is still as written.
    EXPECT_EQ(ws.read("fax.txt"), "to be faxed") << "nobody cancelled the fax";
}

} // namespace
