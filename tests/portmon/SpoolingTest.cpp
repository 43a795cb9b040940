// The end of a document with the monitor loaded by name into this process, as the spooler loads
// it, and its windows driven in process so that a screenshot of each is kept.
#include "FaultHooks.h"
#include "Library.h"
#include "MonitorWorkspace.h"
#include "PortMonitor.h"
#include "Registry.h"
#include "SimulatorProcess.h"
#include "Spooler.h"
#include "UiTest.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace
{

// The same pair as in PortEntriesTest: the library name, and whether the build exports wide calls
// by name.
struct Build {
    const char* library;
    bool wide;
};

// UiTest is set up before the library is loaded and torn down after it is freed; the parameter
// picks the build.
class SpoolingTest : public UiTest, public ::testing::WithParamInterface<Build>
{
protected:
    // LV1: to the simulator's p1, sending to the device ("fax", "email") through its dialog.
    void addDevicePort(const std::string& device)
    {
        // sim.portText() is read here, so the simulator must already be started, as it is in the
        // destination tests that call this.
        ws.addPort("LV1:", {{"Host", "127.0.0.1"},
                            {"Port", sim.portText()},
                            {"Printer", "p1"},
                            {"Server", "Lumaset Manager"},
                            {"Device", device}});
    }

    void SetUp() override
    {
        UiTest::SetUp();
        // Set for every test. ASpoolFolderTheStoreDoesNotGiveIsSaid empties the store and sets it
        // again only where it needs it.
        ws.setConfiguration("InstallPath", ws.path("install"));
        module = LoadLibrary(GetParam().library);
        ASSERT_NE(module, nullptr) << GetLastError();
        // For the wide build, WritePort, EndDocPort and ClosePort go into table, so tests call
        // them the same way for both builds. Only OpenPort and StartDocPort need wide-specific
        // pointers.
        if (GetParam().wide) {
            openPortW = reinterpret_cast<OpenPortWFn>(GetProcAddress(module, "OpenPort"));
            startDocPortW =
                reinterpret_cast<StartDocPortWFn>(GetProcAddress(module, "StartDocPort"));
            table.pfnWritePort = reinterpret_cast<WritePortFn>(GetProcAddress(module, "WritePort"));
            table.pfnEndDocPort =
                reinterpret_cast<EndDocPortFn>(GetProcAddress(module, "EndDocPort"));
            table.pfnClosePort = reinterpret_cast<ClosePortFn>(GetProcAddress(module, "ClosePort"));
            ASSERT_TRUE(openPortW && startDocPortW);
        } else {
            auto initialize = reinterpret_cast<InitializeMonitorExFn>(
                GetProcAddress(module, "InitializeMonitorEx"));
            ASSERT_NE(initialize, nullptr);
            char root[] = "";
            ASSERT_TRUE(initialize(root, &table));
        }
        // Checked after either branch, so a build that lacks any of these three calls stops here.
        ASSERT_TRUE(table.pfnWritePort && table.pfnEndDocPort && table.pfnClosePort);
    }
    void TearDown() override
    {
        // Tests that close the port themselves reset port to null, which stops this line from
        // closing it a second time.
        if (port)
            table.pfnClosePort(port);
        if (module)
            FreeLibrary(module);
        UiTest::TearDown();
    }

    // Opens LV1: and starts a document of a new spooler job, as the spooler does.
    // A new spooler job for printer Laser, and port LV1: opened for it.
    void openPort(const char* user = "alice")
    {
        // The job is added first so that its number exists before StartDocPort is given it. An
        // empty user is the case DocumentThatCannotStartLeavesNoSpoolFile expects to fail.
        job = SpoolerAddJob("Laser", user, "report", "ws1");
        // Mutable copies, because OpenPort takes a non-const name.
        std::u16string wideName = u"LV1:";
        std::string name = "LV1:";
        if (GetParam().wide)
            ASSERT_TRUE(openPortW(wideName.data(), &port));
        else
            ASSERT_TRUE(table.pfnOpenPort(name.data(), &port));
    }
    // The start of the job's document "report" on the open port.
    BOOL startDoc()
    {
        std::u16string widePrinter = u"Laser", wideDoc = u"report";
        std::string printer = "Laser", doc = "report";
        if (GetParam().wide) {
            // Level 1 document info that carries only the document name; the output file and the
            // data type stay null.
            DOC_INFO_1W info{wideDoc.data(), nullptr, nullptr};
            return startDocPortW(port, widePrinter.data(), job, 1, reinterpret_cast<BYTE*>(&info));
        }
        DOC_INFO_1A info{doc.data(), nullptr, nullptr};
        return table.pfnStartDocPort(port, printer.data(), job, 1, reinterpret_cast<BYTE*>(&info));
    }
    void startDocument()
    {
        openPort();
        // Used where the start must succeed; tests of a failing start call openPort and startDoc
        // separately.
        ASSERT_TRUE(startDoc());
    }
    BOOL write(const std::string& bytes)
    {
        // Copied because WritePort takes a non-const buffer. The count written is dropped; only
        // the BOOL result comes back.
        std::string copy = bytes;
        DWORD written = 0;
        return table.pfnWritePort(port, reinterpret_cast<BYTE*>(copy.data()),
                                  static_cast<DWORD>(copy.size()), &written);
    }

    static UiAnswer grab(const std::string& name)
    {
        // name is captured by value because the callback runs later, when the scripted dialog
        // opens.
        return UiAnswer().call([name](CWnd& w) { EXPECT_TRUE(UiGrabWindow(w, artefact(name))); });
    }

    // The build suffix used in screenshot names.
    std::string buildName() const { return GetParam().wide ? "NT" : "W95"; }

    MonitorWorkspace ws;
    SimulatorProcess sim;
    HMODULE module = nullptr;
    // Holds the build's calls for both builds: InitializeMonitorEx fills it, or SetUp fills it
    // from the wide build's exports.
    MONITOR table{};
    OpenPortWFn openPortW = nullptr;
    StartDocPortWFn startDocPortW = nullptr;
    // Null whenever no port is open; TearDown closes it otherwise.
    HANDLE port = nullptr;
    DWORD job = 0;
};

TEST_P(SpoolingTest, DestinationDialogsOfferHelpAndCancelDropsTheJob)
{
    ASSERT_TRUE(sim.start());
    // Each device is paired with the number of the dialog it opens: 160 for fax, 161 for email.
    for (const auto& [device, dialog] : {std::pair<std::string, int>{"fax", 160}, {"email", 161}}) {
        addDevicePort(device);
        const std::string key = "dialog " + std::to_string(dialog);
        // The scripted answer takes a screenshot, records the controls' state, presses Help, then
        // presses Cancel.
        UiScriptAdd(key, grab("monitor-" + device + "-dialog-" + buildName() + ".png")
                             .state()
                             .click(IDHELP)
                             .click(IDCANCEL));
        startDocument();
        ASSERT_TRUE(write("text"));
        // Cancel still counts as a finished document: EndDocPort succeeds, the job leaves the
        // spooler and no spool file remains.
        EXPECT_TRUE(table.pfnEndDocPort(port)) << "the user dropped the job";
        // 9 is IDHELP, so the recorded state shows the Help button enabled in this dialog.
        EXPECT_THAT(logged("state " + std::to_string(dialog) + " 9 button enabled"),
                    ::testing::Not(::testing::IsEmpty()));
        // Help opens the page for this device inside the help file.
        EXPECT_THAT(logged("help html"),
                    ::testing::Contains(::testing::HasSubstr("luselhlp.chm::/dlg_" + device)));
        EXPECT_FALSE(SpoolerHasJob(job));
        EXPECT_TRUE(ws.spoolFiles().empty());
        // Closed here and port cleared, so the next device starts with a fresh open and TearDown
        // does not close the port again.
        table.pfnClosePort(port);
        port = nullptr;
        // Drops this dialog's answer so that only the next device's answer is scripted.
        UiScriptReset();
    }
}

// What WritePort took is in the spool file when it returns, not in a buffer of the monitor.
TEST_P(SpoolingTest, EachWriteIsInTheSpoolFileWhenItReturns)
{
    // No simulator is started. The document is never ended; only its writes are checked.
    ws.addPort(
        "LV1:",
        {{"Host", "127.0.0.1"}, {"Port", "1"}, {"Printer", "p1"}, {"Server", "Lumaset Manager"}});
    startDocument();
    ASSERT_TRUE(write("first "));
    // One spool file exists as soon as the first write returns.
    ASSERT_EQ(ws.spoolFiles().size(), 1u);
    const std::string file = "spool/" + ws.spoolFiles()[0];
    EXPECT_EQ(ws.read(file), "first ");
    // 20000 bytes in a single call, which must land after the first write's bytes.
    ASSERT_TRUE(write(std::string(20000, 'x')));
    EXPECT_EQ(ws.read(file), "first " + std::string(20000, 'x'));
    // Closed without EndDocPort, so the job is removed from the spooler by hand.
    table.pfnClosePort(port);
    port = nullptr;
    SpoolerRemoveJob(job);
}

TEST_P(SpoolingTest, DocumentThatWasNotWrittenWholeIsRemovedAndItsJobKept)
{
    ws.addPort(
        "LV1:",
        {{"Host", "127.0.0.1"}, {"Port", "1"}, {"Printer", "p1"}, {"Server", "Lumaset Manager"}});
    startDocument();
    // A file size limit makes the write fail half way, as a full disk would.
    rlimit before{};
    // The current limit is kept so it can be restored exactly.
    getrlimit(RLIMIT_FSIZE, &before);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignoring the
    // signal makes the write fail with an error instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before;
    // A 4-byte limit: the 20-byte text stops after its first four bytes.
    limit.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &limit);
    const BOOL written = write("more than four bytes");
    // The limit and the signal are restored at once, so that only this one write is limited.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);

    ASSERT_EQ(ws.spoolFiles().size(), 1u);
    // The path is taken before EndDocPort removes the file, because the job status must name it.
    const std::string partial = ws.spoolDir() + "/" + ws.spoolFiles()[0];
    EXPECT_FALSE(table.pfnEndDocPort(port)) << "nothing is sent of a document cut short";
    // EndDocPort reports the error that the failed write met.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE)) << "the write's own error";
    EXPECT_TRUE(SpoolerHasJob(job)) << "the job stays to be printed again";
    EXPECT_EQ(SpoolerJobStatus(job), "The spool file " + partial +
                                         " could not be written whole and is removed: The file "
                                         "size exceeds the limit allowed and cannot be saved.");
    EXPECT_THAT(ws.spoolFiles(), ::testing::IsEmpty())
        << "what was spooled of it would only take the room the next documents need";
    EXPECT_TRUE(UiLogLines().empty()) << "no submission, no window";
    SpoolerRemoveJob(job);
}

TEST_P(SpoolingTest, DestinationThatCouldNotBeAskedKeepsTheJob)
{
    // A destination dialog that ends without a person's OK or Cancel (as one nobody can see
    // does) sends nothing, and the end of the document is a failure: the job and its spool file
    // stay to be printed again.
    ASSERT_TRUE(sim.start());
    for (const auto& [device, dialog] : {std::pair<std::string, int>{"fax", 160}, {"email", 161}}) {
        addDevicePort(device);
        UiScriptAdd("dialog " + std::to_string(dialog),
                    UiAnswer().call([](CWnd& w) { static_cast<CDialog&>(w).EndDialog(-1); }));
        startDocument();
        ASSERT_TRUE(write(device + " text"));
        // Fails here, whereas a person's Cancel makes EndDocPort succeed in
        // DestinationDialogsOfferHelpAndCancelDropsTheJob.
        EXPECT_FALSE(table.pfnEndDocPort(port)) << device;
        EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << device;
        EXPECT_TRUE(SpoolerHasJob(job)) << device;
        ASSERT_EQ(ws.spoolFiles().size(), 1u) << device;
        // The spool file keeps everything that was written.
        EXPECT_EQ(ws.read("spool/" + ws.spoolFiles()[0]), device + " text");
        // No line of the simulator's log may contain command=10.
        for (const std::string& line : sim.log())
            EXPECT_EQ(line.find("command=10 "), std::string::npos) << line;
        SpoolerRemoveJob(job);
        // The monitor leaves the spool file in place, so the test removes it. Otherwise the second
        // device would find two files and fail the size check.
        std::filesystem::remove(ws.path("spool/" + ws.spoolFiles()[0]));
        table.pfnClosePort(port);
        port = nullptr;
        UiScriptReset();
    }
}

TEST_P(SpoolingTest, DocumentThatCannotStartLeavesNoSpoolFile)
{
    // The spooler's job cannot be opened or read or names no user, or the spool folder is
    // missing: the start fails with its reason and nothing is left behind.
    struct Case {
        const char* name;
        // The platform call that PlatformFailNext makes fail, or null for the cases without an
        // injected fault.
        const char* fault;
        // When true, SpoolDir points at a folder that does not exist.
        bool missingFolder;
        const char* user;
        // The error expected from GetLastError after the start fails.
        DWORD error;
    };
    // The two injected cases expect ERROR_ACCESS_DENIED, the error they inject; the other two
    // cases each expect an error of their own.
    const Case cases[] = {
        {"printer cannot be opened", "spooler.open", false, "alice", ERROR_ACCESS_DENIED},
        {"job cannot be read", "spooler.getjob", false, "alice", ERROR_ACCESS_DENIED},
        {"job without its user's name", nullptr, false, "", ERROR_INVALID_PARAMETER},
        {"spool folder missing", nullptr, true, "alice", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The port and SpoolDir are set afresh on each pass, because an earlier case may have
        // pointed SpoolDir at the missing folder.
        ws.addPort("LV1:", {{"Host", "127.0.0.1"},
                            {"Port", "1"},
                            {"Printer", "p1"},
                            {"Server", "Lumaset Manager"}});
        ws.setConfiguration("SpoolDir",
                            c.missingFolder ? ws.path("no/such/folder") : ws.spoolDir());
        openPort(c.user);
        // The fault is armed after openPort, so only the start of the document meets it.
        if (c.fault)
            PlatformFailNext(c.fault, ERROR_ACCESS_DENIED, -1);
        SetLastError(ERROR_SUCCESS);
        const BOOL started = startDoc();
        // Cleared right after the start, so that closing the port and removing the job below run
        // without injected faults.
        PlatformClearFailures();
        EXPECT_FALSE(started);
        EXPECT_EQ(GetLastError(), c.error);
        // A write after a refused start fails as well.
        EXPECT_FALSE(write("text")) << "no document to write to";
        EXPECT_TRUE(ws.spoolFiles().empty());
        EXPECT_TRUE(UiLogLines().empty()) << "no window";
        table.pfnClosePort(port);
        port = nullptr;
        SpoolerRemoveJob(job);
    }
}

// A spool folder the registry store does not give: the document is refused at its start, with
// ERROR_PATH_NOT_FOUND (ERROR_BADDB for a store that cannot be read), one box names the store
// and why, and nothing is spooled.
TEST_P(SpoolingTest, ASpoolFolderTheStoreDoesNotGiveIsSaid)
{
    // The path of the store file, which the message box quotes.
    const std::string store = ws.path("registry");
    // Set by the third case's spoil step and read when that case builds its expected text.
    std::string spoiledLine;
    const struct {
        const char* name;
        std::function<void()> make;  // before the port is opened
        std::function<void()> spoil; // after
        DWORD error;
        // The reason the box must give; empty means the malformed-line text built from
        // spoiledLine.
        std::string why;
    } cases[] = {
        {"no value", [&] { ws.setConfiguration("InstallPath", ws.path("install")); },
         [] {}, ERROR_PATH_NOT_FOUND,
         "it has no value \"SpoolDir\" under HKEY_LOCAL_MACHINE\\Software\\Norvel\\Lumaset "
         "Vuzedi\\Configuration"},
        {"empty value", [&] { ws.setConfiguration("SpoolDir", ""); }, [] {},
         ERROR_PATH_NOT_FOUND, "its value \"SpoolDir\" is empty"},
        {"store spoiled after the port was opened", [&] { ws.setConfiguration("SpoolDir", ""); },
         [&] {
             const std::string kept = ws.read("registry");
             // Appends one line that is neither a key line nor a value line after the current
             // contents.
             ws.write("registry", kept + "not a line of a store\n");
             spoiledLine = std::to_string(std::count(kept.begin(), kept.end(), '\n') + 1);
         },
         ERROR_BADDB, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is emptied on every pass, so no value from SetUp or from an earlier case
        // remains. The no-value case relies on this to lack SpoolDir.
        ws.write("registry", "");
        ws.addPort("LV1:", {{"Host", "127.0.0.1"},
                            {"Port", "1"},
                            {"Printer", "p1"},
                            {"Server", "Lumaset Manager"}});
        // make runs before openPort and spoil runs after it, so the open sees the store as made
        // and only the start sees the damage.
        c.make();
        openPort();
        c.spoil();
        UiScriptReset();
        // After the reset, the first message box is the only scripted answer, and it is answered
        // with OK.
        UiScriptAdd("msgbox 0", UiAnswer().answer(IDOK));
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(startDoc());
        EXPECT_EQ(GetLastError(), c.error);
        const std::string why = c.why.empty() ? "line " + spoiledLine +
                                                    " is malformed: it is neither a key line "
                                                    "[KEY] nor a value line \"NAME\"=VALUE"
                                              : c.why;
        // The log quotes the box's text, a backslash before each quote and backslash.
        std::string text = "No document can be spooled: the spool folder is not set. The "
                           "registry store " +
                           store + ": " + why + ".";
        // Escapes every quote and backslash, so a quoted "SpoolDir" becomes \"SpoolDir\".
        std::string quoted;
        for (const char ch : text)
            quoted += std::string(ch == '"' || ch == '\\' ? "\\" : "") + ch;
        // Exactly one message box is logged, and its line holds the whole escaped text inside
        // quotes.
        EXPECT_THAT(logged("msgbox"),
                    ::testing::ElementsAre(::testing::HasSubstr("\"" + quoted + "\"")));
        // A write after a refused start fails as well.
        EXPECT_FALSE(write("text")) << "no document to write to";
        EXPECT_TRUE(ws.spoolFiles().empty());
        table.pfnClosePort(port);
        port = nullptr;
        SpoolerRemoveJob(job);
    }
}

TEST_P(SpoolingTest, JobTheSpoolerCancelledIsNotSent)
{
    ASSERT_TRUE(sim.start());
    // The port points at the started simulator, so its log would show anything that was sent.
    ws.addPort("LV1:", {{"Host", "127.0.0.1"},
                        {"Port", sim.portText()},
                        {"Printer", "p1"},
                        {"Server", "Lumaset Manager"}});
    startDocument();
    ASSERT_TRUE(write("the first half"));
    // The spooler could not read the rest of the document and cancelled the job.
    ASSERT_TRUE(SpoolerRemoveJob(job));
    // Ending the document of a removed job still succeeds.
    EXPECT_TRUE(table.pfnEndDocPort(port));
    EXPECT_TRUE(ws.spoolFiles().empty()) << "the spool file of a cancelled job goes";
    EXPECT_TRUE(UiLogLines().empty()) << "no submission, no window";
    // No line of the simulator's log may contain command=10.
    for (const std::string& line : sim.log())
        EXPECT_EQ(line.find("command=10"), std::string::npos) << "nothing printed: " << line;
}

// Runs every test once per build; the test names end in NT or W95.
INSTANTIATE_TEST_SUITE_P(Builds, SpoolingTest,
                         ::testing::Values(Build{"RQMMONNT.dll", true}, Build{"RQMMON95", false}),
                         [](const auto& info) { return info.param.wide ? "NT" : "W95"; });

} // namespace
