// The login dialog against the DCE runtime stand-in (answers from XN_DCE_ANSWERS, calls to
// XN_DCE_LOG); a successful login starts the lukhelper stand-in, which records that it ran.
#include "CDceLoginDlg.h"

#include "ClippedTexts.h"
#include "Library.h"
#include "ProgramRun.h"
#include "TempWorkspace.h"
#include "UiTest.h"

#include <chrono>
#include <thread>

namespace
{

class DceLoginDlgTest : public UiTest
{
protected:
    // Runs once before the suite. The handle becomes the resource source, so CDceLoginDlg takes
    // dialog 102 and its French texts from this library.
    static void SetUpTestSuite()
    {
        resources = LoadLibrary("dceloginres.dll");
        AfxSetResourceHandle(resources);
    }

    void SetUp() override
    {
        UiTest::SetUp();
        // A failed load leaves resources null and stops every test here, before any dialog opens.
        ASSERT_NE(resources, nullptr);
        // Each test sets these paths again, so its answers, calls and helper record stay inside
        // its own workspace.
        ws.setEnv("XN_DCE_ANSWERS", ws.path("answers").c_str());
        ws.setEnv("XN_DCE_LOG", ws.path("calls").c_str());
        ws.setEnv("XN_LUKHELPER_LOG", ws.path("helper").c_str());
    }

    // What lukhelper recorded once it ran; it runs on its own, and on a loaded machine its
    // start may take seconds.
    std::string helperRecord()
    {
        // 3000 tries of 10 ms give the helper about 30 seconds. A record counts only once it ends
        // in a line feed, so a half-written line is not taken. After the loop, whatever is there
        // is returned so that the failed comparison shows it.
        for (int i = 0; i < 3000; ++i) {
            const std::string record = ws.read("helper");
            if (!record.empty() && record.back() == '\n')
                return record;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ws.read("helper");
    }

    // A single handle shared by all tests of the suite; it is not freed here.
    static inline HMODULE resources = nullptr;
    TempWorkspace ws;
};

TEST_F(DceLoginDlgTest, OpensEmptyWithItsFrenchTexts)
{
    std::string title, user, password;
    // The labels' texts come at run time: they too are shown whole.
    std::vector<std::string> clipped;
    // ClippedTexts reports here how many texts it checked; 4 are expected, so a label left out of
    // the check changes the count.
    int measured = 0;
    // The callback runs while the dialog is open, and the script then clicks Cancel. Values are
    // copied out because the controls are gone once DoModal returns.
    UiScriptAdd("dialog 102", UiAnswer()
                                  .call([&](CWnd& dialog) {
                                      title = dialog.GetWindowTextUtf8();
                                      auto& d = static_cast<CDialog&>(dialog);
                                      user = d.GetDlgItemTextUtf8(1000);
                                      password = d.GetDlgItemTextUtf8(1001);
                                      clipped = ClippedTexts(dialog, measured);
                                      UiGrabWindow(dialog, artefact("dcelogin.png"));
                                  })
                                  .click(IDCANCEL));
    CDceLoginDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(title, "Connexion à Lumaset Vuzedi");
    EXPECT_EQ(user, "Nom utilisateur :");
    EXPECT_EQ(password, "Mot de passe :");
    EXPECT_EQ(measured, 4);
    EXPECT_THAT(clipped, ::testing::IsEmpty());
    // Cancel must reach no DCE call, so the call log stays empty.
    EXPECT_TRUE(ws.read("calls").empty()) << "Annuler logs in to nothing";
    // Every logged state of control 1002 shows an empty value: the name field opens blank.
    EXPECT_THAT(logged("state 102 1002"), ::testing::Each(::testing::HasSubstr("\"\"")));
}

TEST_F(DceLoginDlgTest, AFailedLoginShowsDceReasonAndKeepsTheName)
{
    struct Row {
        const char* name;
        const char* answers;
        const char* reason;
    };
    // Each row fails the login at a different DCE step. The reason shown is the text that ordinal
    // 202 answers.
    const Row rows[] = {
        {"wrong password", "879 result=0 status=0x17122029\n202 text=Mot de passe incorrect",
         "Mot de passe incorrect"},
        {"validated from another source", "879 result=1 status=0 source=1\n202 text=Source",
         "Source"},
        {"context refused", "873 status=0x0DCE80EB\n202 text=Contexte refuse", "Contexte refuse"},
    };
    for (const Row& row : rows) {
        // Clears the previous row's script, so leftover entries cannot answer this row's dialog.
        UiScriptReset();
        ws.write("answers", row.answers);
        // Empties the helper record, so a start from an earlier row cannot pass for this one.
        ws.write("helper", "");
        std::string keptName;
        // OK fails and raises message box 5. The name is then read to check that the failure kept
        // it, and Cancel ends the dialog, so DoModal returns IDCANCEL.
        UiScriptAdd("dialog 102",
                    UiAnswer()
                        .set(1002, "marie")
                        .set(1003, "secret")
                        .click(IDOK)
                        .call([&](CWnd& dialog) {
                            keptName = static_cast<CDialog&>(dialog).GetDlgItemTextUtf8(1002);
                        })
                        .click(IDCANCEL));
        UiScriptAdd("msgbox 5", UiAnswer().answer(IDOK));
        CDceLoginDlg dialog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << row.name;
        EXPECT_EQ(keptName, "marie") << row.name;
        EXPECT_THAT(logged("msgbox 5"),
                    ::testing::ElementsAre(
                        "msgbox 5 0x0 \"Echec de la connexion à Lumaset Vuzedi.\" \"Lumaset "
                        "Vuzedi n'a pas réussi à vous connecter à DCE. Motif signalé par DCE :\\n" +
                        std::string(row.reason) + "\" answer 1"))
            << row.name;
        // Every prompt was scripted, and every scripted step was used.
        EXPECT_TRUE(UiUnanswered().empty()) << row.name;
        EXPECT_TRUE(UiScriptLeft().empty()) << row.name;
        EXPECT_EQ(ws.read("helper"), "") << row.name;
    }
}

TEST_F(DceLoginDlgTest, ASuccessfulLoginStartsTheHelperHiddenAndEnds)
{
    // 0x0DCE80EA for 873 is a status the DceLoginTest rows treat as success.
    ws.write("answers", "873 status=0x0DCE80EA\n");
    UiScriptAdd("dialog 102", UiAnswer().set(1002, "marie").set(1003, "secret").click(IDOK));
    CDceLoginDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // show=0 means the helper was started hidden; arguments=0 means it got none.
    EXPECT_EQ(helperRecord(), "lukhelper ran show=0 arguments=0\n");
    // The steps run in the order 875, 879, 858, 873. The password appears only as "given", never
    // as its text.
    EXPECT_EQ(ws.lines("calls"), (std::vector<std::string>{
                                     "875 name=marie flags=0",
                                     "879 context=marie version=1 pepper=null keytype=1 "
                                     "password=given",
                                     "858 context=marie",
                                     "873 context=marie",
                                 }));
    EXPECT_TRUE(logged("msgbox").empty());
}

TEST_F(DceLoginDlgTest, FieldsFilledToTheirLimitReachDceWhole)
{
    // Each field takes 255 characters and its buffer 255 bytes: what goes to the runtime is cut
    // to the buffer at a character's start, and typing more is refused by the field.
    struct Row {
        std::string typed, name;
    };
    const std::string e = "\xC3\xA9";
    // 255 'n' fits whole. Of 300 typed, the field keeps 255. For 254 'n' plus a two-byte
    // character, 256 bytes exceed the 255-byte buffer, so the cut at a character's start drops
    // that character and leaves 254 'n'.
    const Row rows[] = {
        {std::string(255, 'n'), std::string(255, 'n')},
        {std::string(300, 'n'), std::string(255, 'n')},
        {std::string(254, 'n') + e, std::string(254, 'n')},
    };
    for (const Row& row : rows) {
        UiScriptReset();
        // The runtime accepts exactly the full 255-character password, never a cut or longer one.
        ws.write("answers", "873 status=0x0DCE80EA\n879 password=" + std::string(255, 'p') + "\n");
        ws.write("calls", "");
        UiScriptAdd("dialog 102", UiAnswer()
                                      .set(1002, row.typed)
                                      .set(1003, std::string(255, 'p'))
                                      .click(IDOK));
        CDceLoginDlg dialog;
        EXPECT_EQ(dialog.DoModal(), IDOK);
        const std::vector<std::string> calls = ws.lines("calls");
        // These ASSERTs stop the row before calls is indexed past its end.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], "875 name=" + row.name + " flags=0");
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[1].rfind("879 ", 0), 0u);
        EXPECT_NE(calls[1].find(" password=given"), std::string::npos);
        // The 858 step follows only when 879 accepted the password, which proves the password
        // arrived uncut.
        EXPECT_GE(calls.size(), 3u) << "the validation took the password";
        EXPECT_TRUE(logged("msgbox").empty());
    }
}

// The installed program, driven by a script: a failed attempt, then a successful one.
TEST_F(DceLoginDlgTest, TheProgramLogsInAfterAFailedAttempt)
{
    ws.write("answers", "879 result=0 status=0x17122029\n202 text=Mot de passe incorrect\n");
    // Each of the two OK clicks fails and raises message box 5, which is answered twice. Cancel
    // then ends the dialog with 2.
    ws.write("script", "dialog 102: set 1002 \"paul\"; set 1003 \"faux\"; click 1; click 1; "
                       "click 2\n"
                       "msgbox 5: answer 1\nmsgbox 5: answer 1\n");
    ProgramRun run;
    run.path = XN_BINARY_DIR "/dcelogin";
    run.environment = {{"XN_UI_SCRIPT", ws.path("script")},
                       {"XN_UI_LOG", ws.path("log")},
                       {"QT_QPA_PLATFORM", std::string("offscreen")}};
    ProgramResult result = run.run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::string log = ws.read("log");
    EXPECT_NE(log.find("dialog 102 ended 2"), std::string::npos) << log;
    EXPECT_EQ(ws.read("helper"), "");

    // With an empty answers file the second run's login succeeds.
    ws.write("answers", "");
    ws.write("script", "dialog 102: set 1002 \"paul\"; set 1003 \"juste\"; click 1\n");
    result = run.run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    log = ws.read("log");
    EXPECT_NE(log.find("dialog 102 ended 1"), std::string::npos) << log;
    EXPECT_EQ(helperRecord(), "lukhelper ran show=0 arguments=0\n");
    const std::string calls = ws.read("calls");
    EXPECT_NE(calls.find("password=given"), std::string::npos) << calls;
    // Neither typed password appears in the call log.
    for (const char* typed : {"faux", "juste"})
        EXPECT_EQ(calls.find(typed), std::string::npos) << calls;
}

} // namespace
