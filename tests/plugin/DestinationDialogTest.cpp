// The destination dialogs and a message box of luzeph, loaded by name into this process as a
// host would load it and driven in process, so that a screenshot of each window is kept.
#include "Library.h"
#include "UiTest.h"

#include <QWidget>

#include <dlfcn.h>
#include <unistd.h>

#include "../../xnwindll/plugin/PluginEntry.h"
#include "TempWorkspace.h"

namespace
{

// Fixture that opens libluzeph.so with dlopen and resolves its PrintJob export, so each test
// reaches the destination dialogs through the same entry a host calls. A test registers its UI
// script with UiScriptAdd before calling submit, because the dialog opens and is answered inside
// the PrintJob call.
class DestinationDialogTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // RTLD_NOW resolves every symbol at load time, so a missing symbol fails here and not in
        // the middle of a test. RTLD_LOCAL keeps the library's symbols out of the global scope of
        // this process.
        luzeph = dlopen(XN_BINARY_DIR "/libluzeph.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(luzeph, nullptr) << dlerror();
        // The pointer takes the type of the PrintJob declaration in PluginEntry.h, so a change to
        // that signature makes the call in submit fail to compile.
        printJob = reinterpret_cast<decltype(&PrintJob)>(dlsym(luzeph, "PrintJob"));
        ASSERT_NE(printJob, nullptr);
    }
    void TearDown() override
    {
        // The check is needed because SetUp can stop at its first ASSERT and leave luzeph null.
        if (luzeph)
            dlclose(luzeph);
        UiTest::TearDown();
    }

    // Runs PrintJob on a file of the workspace in mode; the destination is never reached.
    std::string submit(int mode)
    {
        files.write("doc.txt", "x");
        const std::u16string host = u"127.0.0.1", port = u"1", printer = u"p1";
        std::u16string file;
        // Each byte becomes one UTF-16 unit, which gives the right text only when the workspace
        // path is ASCII.
        for (char c : files.path("doc.txt"))
            file += static_cast<char16_t>(c);
        // PrintJob receives a pointer to each of these pointers. The strings must outlive the
        // call, and they do, because they are locals of this method.
        const WCHAR* texts[] = {host.c_str(), port.c_str(), printer.c_str()};
        // Ten zeroed words, of which only the file, title and user slots are filled. Every other
        // slot stays zero.
        JobRecordWord record[10] = {};
        record[JOB_FILE_WORD] = reinterpret_cast<JobRecordWord>(file.c_str());
        record[JOB_TITLE_WORD] = reinterpret_cast<JobRecordWord>(u"title");
        record[JOB_USER_WORD] = reinterpret_cast<JobRecordWord>(u"user");
        int out = -1;
        // Every mode is expected to return 1 with out set to 0, including a cancelled dialog.
        EXPECT_EQ(printJob(&texts[0], &texts[1], &texts[2], mode, record, &out), 1);
        EXPECT_EQ(out, 0);
        // The path is returned so that a test can check whether PrintJob deleted the file.
        return files.path("doc.txt");
    }

    // Returns an answer that saves a screenshot of the window it is handed under that artefact
    // name. Further steps can be chained after it.
    static UiAnswer grab(const std::string& name)
    {
        return UiAnswer().call([name](CWnd& w) { EXPECT_TRUE(UiGrabWindow(w, artefact(name))); });
    }

    TempWorkspace files;
    void* luzeph = nullptr;
    decltype(&PrintJob) printJob = nullptr;
};

TEST_F(DestinationDialogTest, FaxDialogShowsItsControlsAndCancels)
{
    // The script screenshots dialog 160, logs the state of its controls, then presses Cancel.
    UiScriptAdd("dialog 160", grab("plugin-fax-dialog.png").state().click(IDCANCEL));
    const std::string file = submit(PRINT_JOB_FAX);
    EXPECT_THAT(UiLogLines(), ::testing::Contains("dialog 160 shown \"LumaSet Fax\""));
    // The state step must have logged each of these six edit controls as enabled.
    for (int id : {1022, 1023, 1025, 1026, 1027, 1028})
        EXPECT_THAT(logged("state 160 " + std::to_string(id) + " edit enabled"),
                    ::testing::Not(::testing::IsEmpty()));
    EXPECT_EQ(access(file.c_str(), F_OK), -1) << "a cancelled job's file is deleted";
}

TEST_F(DestinationDialogTest, EMailDialogKeepsTheUserUntilToIsGiven)
{
    // The first OK, with To left empty, raises message box 331, which is answered OK. The dialog
    // stays open until Cancel ends it with 0.
    UiScriptAdd("dialog 161", grab("plugin-email-dialog.png").click(IDOK).click(IDCANCEL));
    UiScriptAdd("msgbox 331", UiAnswer().answer(IDOK));
    submit(PRINT_JOB_EMAIL);
    EXPECT_THAT(UiLogLines(), ::testing::Contains("dialog 161 shown \"LumaSet E-Mail\""));
    EXPECT_THAT(logged("msgbox 331 0x10000 \"LumaSet\" \"Enter the 'To' email address.\""),
                ::testing::SizeIs(1));
    EXPECT_THAT(UiLogLines(), ::testing::Contains("dialog 161 ended 0"));
}

TEST_F(DestinationDialogTest, TheDialogIsOwnedByTheForegroundWindow)
{
    // Dialog template 140 for the front window comes from the test library's resources.
    AfxSetResourceHandle(LoadLibrary("xntestlib.dll"));
    CModelessDialog front(140);
    ASSERT_TRUE(UiCall([&] { return front.Create(); }));
    UiRun([&] { front.SetForegroundWindow(); });
    // Runs up to 100 turns of the UI loop, waiting for front to become the foreground window
    // before the assertion.
    for (int i = 0; i < 100 && GetForegroundWindow() != front.GetSafeHwnd(); ++i)
        UiRun([] {});
    ASSERT_EQ(GetForegroundWindow(), front.GetSafeHwnd());
    const QWidget* owner = nullptr;
    UiScriptAdd("dialog 161", UiAnswer()
                                  .call([&](CWnd& w) { owner = w.widget()->parentWidget(); })
                                  .click(IDCANCEL));
    // Mode 2 opens dialog 161. Its script records the dialog's parent widget and then cancels.
    submit(2);
    EXPECT_EQ(owner, front.widget());
    UiRun([&] { front.DestroyWindow(); });
}

} // namespace
