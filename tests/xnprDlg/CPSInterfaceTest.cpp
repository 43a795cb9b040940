// The job settings sheet over a job_tag, driven offscreen through the desktop layer. This
// source is built twice: against libxnprDlg (wide record) and libxnprDlg95 (8-bit record).
#include "CPSInterface.h"
#include "CPropSheet.h"
#include "Library.h"
#include "TempWorkspace.h"
#include "UiTest.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{

#ifdef XN_WIDE_CHARS
const char* const build = "wide";
#else
const char* const build = "8-bit";
#endif

// A fixed "now": 12:00:00 on 1 June 2026, UTC.
time_t fixedNow()
{
    return 1780315200;
}

// Returns noon UTC on the given date. timegm reads the fields as UTC, and the value-initialised tm
// leaves the other fields zero. For example, utc(2031, 3, 1) is 12:00:00 on 1 March 2031, which
// the step tests compare against whole multiples of 86400 seconds.
time_t utc(int year, int month, int day)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    return timegm(&t);
}

// The template deduces the array length N, so copyToField receives the real bound of the record
// field rather than a decayed pointer.
template <size_t N>
void put(JobChar (&field)[N], const std::string& text)
{
    copyToField(field, jobText(text));
}

// Converts a field of either character width to UTF-8, so the same string literals serve as
// expectations in both builds.
template <size_t N>
std::string get(const JobChar (&field)[N])
{
    return utf8Text(fieldText(field));
}

// The window given to UiAnswer callbacks is the sheet itself. This unchecked cast is valid only
// inside "sheet 2000" scripts, where it gives access to m_sch and the active page index.
CPropSheet& sheetOf(CWnd& w)
{
    return static_cast<CPropSheet&>(w);
}

// Reads only from the active page, so a script must call .page(n) for the page that holds the
// control before reading it.
std::string controlText(CWnd& w, int id)
{
    return sheetOf(w).GetActivePage()->GetDlgItemTextUtf8(id);
}

class CPSInterfaceTest : public UiTest
{
protected:
    // Runs once for all tests. TZ is set to UTC so the sheet's displayed times and gmtime/strftime
    // in the tests agree, and CPropSch::now is replaced so every "now" shown or clamped to is
    // fixedNow(). If the resource library fails to load, the ASSERT stops the suite setup.
    static void SetUpTestSuite()
    {
        setenv("TZ", "UTC", 1);
        tzset();
        CPropSch::now = fixedNow;
        resources = LoadLibrary("xnresrc.dll");
        ASSERT_NE(resources, nullptr);
    }

    // The registry points into an empty workspace, so no install path exists unless a test writes
    // one. The Help test relies on this to see the topic path without a directory prefix.
    void SetUp() override
    {
        UiTest::SetUp();
        ws.setEnv("XN_REGISTRY", ws.path("registry").c_str());
        // Every byte set, so a write anywhere it should not shows.
        std::memset(job.get(), 0x5A, sizeof(job_tag));
        put(job->jobName, "Quarterly report");
        put(job->originator, "\"anna\"@host1");
        job->dontShowAgain = 0;
        job->startEnabled = 1;
        job->endEnabled = 1;
        put(job->startTime, "10:00:00 01/02/26");
        put(job->endTime, "11:00:00 01/02/26");
        put(job->duration, "1:30");
        job->priority = 7;
        job->hold = 1;
        put(job->message1, "first");
        put(job->message2, "second");
        put(job->attributeFile, "");
        put(job->attributeText, "copies=2");
        put(job->miscText, "misc");
        // This snapshot serves as the byte-for-byte reference for the Cancel test and as the base
        // of the expected record in the OK test.
        std::memcpy(before.get(), job.get(), sizeof(job_tag));
    }

    // A fresh CPSInterface is used per call. The tests read 1 as OK and 0 as cancelled or no
    // record.
    int display() { return CPSInterface().DisplayPS(resources, job.get()); }

    static HMODULE resources;
    TempWorkspace ws;
    std::unique_ptr<job_tag> job = std::make_unique<job_tag>();
    std::unique_ptr<job_tag> before = std::make_unique<job_tag>();
};
// The static handle is shared by every test and set only in SetUpTestSuite.
HMODULE CPSInterfaceTest::resources = nullptr;

} // namespace

// Edits made on three pages and then cancelled must leave every byte unchanged, including the 0x5A
// filler after each text and in any padding.
TEST_F(CPSInterfaceTest, CancelLeavesEveryByteOfTheRecord)
{
    UiScriptAdd("sheet 2000", UiAnswer()
                                  .set(2017, "Other name")
                                  .check(2051)
                                  .page(1)
                                  .call([](CWnd& w) { EXPECT_EQ(controlText(w, 2014), "7"); })
                                  .check(2015, false)
                                  .page(2)
                                  .set(2020, "changed")
                                  .click(IDCANCEL));
    EXPECT_EQ(display(), 0);
    EXPECT_EQ(std::memcmp(job.get(), before.get(), sizeof(job_tag)), 0);
    // The null-record call must return 0 without an OK.
    EXPECT_EQ(CPSInterface().DisplayPS(resources, nullptr), 0) << "no record, no sheet";
}

// Only the General page is ever shown here. Even so, OK clears both times and both enable flags,
// although the record held 1 and real times, while the duration keeps its loaded text.
TEST_F(CPSInterfaceTest, OkWithoutChangesWritesTheLoadedValuesWithBothTimesOff)
{
    UiScriptAdd("sheet 2000", UiAnswer()
                                  .call([](CWnd& w) {
                                      EXPECT_EQ(sheetOf(w).caption(), "Job Settings");
                                      EXPECT_EQ(sheetOf(w).GetDlgItem(IDHELP)->GetWindowTextUtf8(),
                                                "Help");
                                      // The sheet is expected to have no Apply button.
                                      EXPECT_EQ(sheetOf(w).GetDlgItem(ID_APPLY_NOW), nullptr);
                                      EXPECT_EQ(controlText(w, 2017), "Quarterly report");
                                  })
                                  .click(IDOK));
    EXPECT_EQ(display(), 1);
    job_tag expected = *before;
    expected.startEnabled = 0;
    expected.endEnabled = 0;
    put(expected.startTime, "");
    put(expected.endTime, "");
    // Texts are written with their terminator; what lay beyond it in the field is not ours.
    EXPECT_EQ(get(job->jobName), "Quarterly report");
    EXPECT_EQ(get(job->originator), "\"anna\"@host1");
    EXPECT_EQ(get(job->startTime), "");
    EXPECT_EQ(get(job->endTime), "");
    EXPECT_EQ(get(job->duration), "1:30") << "the Schedule page was never shown";
    EXPECT_EQ(job->startEnabled, 0);
    EXPECT_EQ(job->endEnabled, 0);
    EXPECT_EQ(job->priority, 7);
    EXPECT_EQ(job->hold, 1);
    EXPECT_EQ(job->dontShowAgain, 0);
    EXPECT_EQ(get(job->message1), "first");
    EXPECT_EQ(get(job->message2), "second");
    EXPECT_EQ(get(job->attributeText), "copies=2");
    EXPECT_EQ(get(job->miscText), "misc");
    EXPECT_EQ(std::memcmp(job->jobName, expected.jobName, sizeof job->jobName), 0);
}

// Opening the Schedule page replaces the loaded times with now and now plus one day, shown with
// the start control disabled and the duration as "0:00". Checking 2041 is expected to leave the
// end enabled and the start disabled. A priority of 100, the top of the allowed range, is kept.
// 4100 characters typed into 2021 come back as 4094 in message2.
TEST_F(CPSInterfaceTest, ScheduleShownThenOkStoresItsExchangeAndTheUsersChanges)
{
    std::string png = artefact(std::string("xnprDlg-job-settings-") + build + ".png");
    UiScriptAdd("sheet 2000", UiAnswer()
                                  .set(2017, "New name")
                                  .page(1)
                                  .call([png](CWnd& w) {
                                      EXPECT_EQ(controlText(w, 2012), "0:00");
                                      EXPECT_EQ(controlText(w, 2036), "12:00:00 06/01/26");
                                      EXPECT_EQ(controlText(w, 2038), "12:00:00 06/02/26");
                                      EXPECT_FALSE(sheetOf(w).GetActivePage()
                                                       ->GetDlgItem(2036)
                                                       ->IsWindowEnabled());
                                      EXPECT_TRUE(UiGrabWindow(w, png));
                                  })
                                  .check(2041)
                                  .set(2014, "100")
                                  .page(2)
                                  .set(2021, std::string(4100, 'm'))
                                  .click(IDOK));
    EXPECT_EQ(display(), 1);
    EXPECT_EQ(get(job->jobName), "New name");
    EXPECT_EQ(job->priority, 100);
    EXPECT_EQ(job->startEnabled, 0);
    EXPECT_EQ(job->endEnabled, 1);
    EXPECT_EQ(get(job->startTime), "");
    EXPECT_EQ(get(job->endTime), "12:00:00 06/02/26");
    EXPECT_EQ(get(job->duration), "") << "zero minutes store no duration";
    EXPECT_EQ(get(job->message2), std::string(4094, 'm')) << "the control takes no more";
    EXPECT_TRUE(std::filesystem::file_size(png) > 0);
}

// Each value is rejected when leaving page 1: zero, just above 100, non-digits, empty, and one too
// large for an int. The stop-icon message (flag 0x10) appears, the text resets to "50", and the
// second .page(2) still finds the sheet on index 1.
TEST_F(CPSInterfaceTest, InvalidPrioritiesShowTheMessageResetTo50AndStay)
{
    for (const char* value : {"0", "101", "5a", "", "99999999999"}) {
        UiScriptReset();
        UiScriptAdd("msgbox 2052", UiAnswer().answer(IDOK));
        UiScriptAdd("sheet 2000", UiAnswer()
                                      .page(1)
                                      .set(2014, value)
                                      .page(2)
                                      .call([value](CWnd& w) {
                                          EXPECT_EQ(sheetOf(w).GetActiveIndex(), 1) << value;
                                          EXPECT_EQ(controlText(w, 2014), "50") << value;
                                      })
                                      .page(2)
                                      .click(IDCANCEL));
        EXPECT_EQ(display(), 0);
        EXPECT_THAT(logged("msgbox 2052"),
                    ElementsAre(HasSubstr("0x10 \"xnprDlg")))
            << value;
        EXPECT_THAT(logged("msgbox 2052").front(), HasSubstr("from 1 to 100"));
        // An empty unanswered list means every scripted answer, including the message box, was
        // consumed.
        EXPECT_THAT(UiUnanswered(), ::testing::IsEmpty()) << value;
    }
    // The same check on OK; the corrected value then passes.
    UiScriptReset();
    UiScriptAdd("msgbox 2052", UiAnswer().answer(IDOK));
    // The first OK is refused by the same check and resets the text to 50. The second OK then
    // passes and stores 50.
    UiScriptAdd("sheet 2000", UiAnswer().page(1).set(2014, "0").click(IDOK).click(IDOK));
    EXPECT_EQ(display(), 1);
    EXPECT_EQ(job->priority, 50);
}

// A disabled priority control holding 0 is not validated, so leaving the page and pressing OK
// succeed, and the 0 is written back unchanged.
TEST_F(CPSInterfaceTest, APriorityTheUserCannotChangeDoesNotHoldThemOnThePage)
{
    job->priority = 0;
    UiScriptAdd("sheet 2000", UiAnswer()
                                  .page(1)
                                  .call([](CWnd& w) {
                                      sheetOf(w).GetActivePage()->GetDlgItem(2014)->EnableWindow(
                                          FALSE);
                                  })
                                  .page(0)
                                  .click(IDOK));
    EXPECT_EQ(display(), 1);
    EXPECT_EQ(job->priority, 0) << "kept as the caller gave it";
}

// With step choice 0, a step is 365 days. From 1 March 2030, plus lands exactly on 1 March 2031
// and is taken. From 1 March 2031, plus is refused and the time stays. From 1 December 2026, minus
// would fall before now, so the time becomes fixedNow(). From 1 December 2028, minus moves back a
// full 365 days.
TEST_F(CPSInterfaceTest, TimeStepsStopAt2031AndNeverGoBeforeNow)
{
    struct Case {
        time_t start;
        int button; // 2045 "+", 2046 "-"
        time_t expected;
    };
    const Case cases[] = {
        {utc(2031, 3, 1), 2045, utc(2031, 3, 1)},
        {utc(2030, 3, 1), 2045, utc(2030, 3, 1) + 365 * 86400},
        {utc(2026, 12, 1), 2046, fixedNow()},
        {utc(2028, 12, 1), 2046, utc(2028, 12, 1) - 365 * 86400},
    };
    for (const Case& c : cases) {
        // Resetting between cases keeps an unused script entry from a previous case from answering
        // this one.
        UiScriptReset();
        time_t result = 0;
        UiScriptAdd("sheet 2000", UiAnswer()
                                      .page(1)
                                      .call([&c](CWnd& w) { sheetOf(w).m_sch.m_startTime = c.start; })
                                      .check(2040)
                                      .choose(2037, 0)
                                      .click(c.button)
                                      .call([&result](CWnd& w) {
                                          result = sheetOf(w).m_sch.m_startTime;
                                      })
                                      .click(IDCANCEL));
        EXPECT_EQ(display(), 0);
        EXPECT_EQ(result, c.expected) << c.start << " " << c.button;
    }
}

// The start stays at 1 June 2027 in every case. Even so, minus from 1 December 2026 clamps the end
// to fixedNow(), which is earlier than the start, because only "now" bounds the step.
TEST_F(CPSInterfaceTest, EndTimeStepsMoveOnlyTheEndAndStopLikeTheStart)
{
    struct Case {
        time_t end;
        int button; // 2047 "+", 2048 "-"
        time_t expected;
    };
    const time_t start = utc(2027, 6, 1);
    const Case cases[] = {
        {utc(2028, 12, 1), 2047, utc(2028, 12, 1) + 365 * 86400},
        {utc(2028, 12, 1), 2048, utc(2028, 12, 1) - 365 * 86400},
        {utc(2031, 3, 1), 2047, utc(2031, 3, 1)},
        {utc(2026, 12, 1), 2048, fixedNow()},
    };
    for (const Case& c : cases) {
        UiScriptReset();
        time_t end = 0, startAfter = 0;
        std::string shown;
        UiScriptAdd("sheet 2000", UiAnswer()
                                      .page(1)
                                      .call([&](CWnd& w) {
                                          sheetOf(w).m_sch.m_startTime = start;
                                          sheetOf(w).m_sch.m_endTime = c.end;
                                      })
                                      .check(2040)
                                      .check(2041)
                                      .choose(2037, 0)
                                      .choose(2039, 0)
                                      .click(c.button)
                                      .call([&](CWnd& w) {
                                          end = sheetOf(w).m_sch.m_endTime;
                                          startAfter = sheetOf(w).m_sch.m_startTime;
                                          shown = controlText(w, 2038);
                                      })
                                      .click(IDCANCEL));
        EXPECT_EQ(display(), 0);
        EXPECT_EQ(end, c.expected) << c.end << " " << c.button;
        EXPECT_EQ(startAfter, start) << c.end << " " << c.button;
        // A step that moved the end shows where to.
        char text[32];
        // The strftime format mirrors the sheet's displayed format. gmtime is correct here because
        // TZ is UTC for the whole suite.
        std::strftime(text, sizeof text, "%H:%M:%S %m/%d/%y", std::gmtime(&c.expected));
        if (c.expected != c.end) {
            EXPECT_EQ(shown, text);
        }
    }
}

// Trace: 5 minutes, then a minus with choice 1 is refused because it would go below zero, so the
// text stays "0:05". A minus with choice 2 gives 4 minutes. A plus with choice 0 adds 60 minutes,
// giving 64 minutes, which is stored as "1:04".
TEST_F(CPSInterfaceTest, DurationStepsNeverGoBelowZero)
{
    UiScriptAdd("sheet 2000",
                UiAnswer()
                    .page(1)
                    .call([](CWnd& w) { sheetOf(w).m_sch.m_durationMinutes = 5; })
                    .choose(2044, 1)
                    .click(2050)
                    .call([](CWnd& w) { EXPECT_EQ(controlText(w, 2012), "0:05"); })
                    .choose(2044, 2)
                    .click(2050)
                    .call([](CWnd& w) { EXPECT_EQ(controlText(w, 2012), "0:04"); })
                    .choose(2044, 0)
                    .click(2049)
                    .click(IDOK));
    EXPECT_EQ(display(), 1);
    EXPECT_EQ(get(job->duration), "1:04");
}

// OK with a directory as the attribute file is refused. A stop-icon message containing the path
// appears, the sheet stays on page 3 with the field emptied, and only Cancel closes it.
TEST_F(CPSInterfaceTest, AnAttributeFileThatIsAFolderIsRefusedWithItsPath)
{
    std::string folder = ws.dir();
    UiScriptAdd("msgbox 0", UiAnswer().answer(IDOK));
    UiScriptAdd("sheet 2000", UiAnswer()
                                  .page(3)
                                  .set(2024, folder)
                                  .click(IDOK)
                                  .call([](CWnd& w) {
                                      EXPECT_EQ(sheetOf(w).GetActiveIndex(), 3);
                                      EXPECT_EQ(controlText(w, 2024), "");
                                  })
                                  .click(IDCANCEL));
    EXPECT_EQ(display(), 0);
    EXPECT_THAT(logged("msgbox 0"),
                ElementsAre(HasSubstr("0x10 \"xnprDlg")));
    EXPECT_THAT(logged("msgbox 0").front(),
                HasSubstr("\"The file " + folder + " does not exist!\""));
}

// The install path is set to the workspace. The first browse returns a path of at least 600
// characters, which is refused with a stop-icon message and leaves the field empty. The second
// browse returns att/a without an extension, which is stored as att/a.att.
TEST_F(CPSInterfaceTest, BrowseTakesAFileBelowTheInstallPathAndRefusesOneTooLongForTheRecord)
{
    ws.write("registry", "[HKEY_LOCAL_MACHINE\\Software\\Norvel\\Lumaset Vuzedi\\Configuration]\n"
                         "\"InstallPath\"=\"" + ws.dir() + "\"\n");
    std::filesystem::create_directories(ws.path("att"));
    ws.write("att/a.att", "copies=1\n");
    std::string deep = ws.dir();
    // Each pass adds 61 characters, a slash plus 60 'd's, and creates that directory, so the loop
    // ends at the first length of 600 or more.
    while (deep.size() < 600) {
        deep += "/" + std::string(60, 'd');
        std::filesystem::create_directories(deep);
    }
    std::string longFile = deep + "/b.att";
    // ws.write takes a path relative to the workspace, so the directory prefix and its slash are
    // cut off.
    ws.write(longFile.substr(ws.dir().size() + 1), "x");
    UiScriptAdd("file", UiAnswer().path(longFile));
    UiScriptAdd("msgbox 0", UiAnswer().answer(IDOK));
    UiScriptAdd("file", UiAnswer().path(ws.path("att/a")));
    UiScriptAdd("sheet 2000", UiAnswer()
                                  .page(3)
                                  .click(2022)
                                  .call([](CWnd& w) { EXPECT_EQ(controlText(w, 2024), ""); })
                                  .click(2022)
                                  .click(IDOK));
    EXPECT_EQ(display(), 1);
    EXPECT_EQ(get(job->attributeFile), ws.path("att/a.att"));
    // The refusal is said, with a stop icon, as the sheet's other refusals are.
    EXPECT_THAT(logged("msgbox 0"),
                ElementsAre(AllOf(HasSubstr("0x10 \""), HasSubstr("\"The path " + longFile +
                                                                  " is too long!\" answer 1"))));
    // Both dialogs are logged. The first must have opened in the install path's att directory.
    EXPECT_THAT(logged("file shown"),
                ElementsAre(HasSubstr("\"" + ws.path("att") + "\""), HasSubstr("att")));
}

// Truncation must fall on a character boundary. In the 8-bit build, 255 two-byte characters, which
// is 510 bytes, are kept rather than a split character.
TEST_F(CPSInterfaceTest, LongTextsAreStoredWithinTheirFieldsAtACharacterBoundary)
{
    // 511 two-byte characters: the wide record holds them all, the 8-bit one 255 of them.
    std::string accents;
    for (int i = 0; i < 511; ++i)
        accents += "\xC3\xA9";
    UiScriptAdd("sheet 2000", UiAnswer().page(3).set(2025, accents).click(IDOK));
    EXPECT_EQ(display(), 1);
    size_t kept = sizeof(JobChar) == 2 ? 511 : 255;
    EXPECT_EQ(get(job->attributeText), accents.substr(0, kept * 2));
    // The truncated copy must not run into the field that follows it.
    EXPECT_EQ(get(job->miscText), "misc") << "the next field is untouched";
}

// With no install path in the registry, the topic path is bare. Once the registry names one, it is
// prefixed, and the request is an HTML-help display-topic call.
TEST_F(CPSInterfaceTest, HelpRecordsTheTopicBuiltFromTheInstallPath)
{
    UiScriptAdd("sheet 2000", UiAnswer().click(IDHELP).click(IDCANCEL));
    EXPECT_EQ(display(), 0);
    EXPECT_EQ(UiLastHelpRequest().file, "luselhlp.chm::/dlg_jobsettings.htm");

    ws.write("registry", "[HKEY_LOCAL_MACHINE\\Software\\Norvel\\Lumaset Vuzedi\\Configuration]\n"
                         "\"InstallPath\"=\"/opt/vuzedi\"\n");
    UiScriptAdd("sheet 2000", UiAnswer().page(2).click(IDHELP).click(IDCANCEL));
    EXPECT_EQ(display(), 0);
    EXPECT_EQ(UiLastHelpRequest().kind, "html");
    EXPECT_EQ(UiLastHelpRequest().command, HH_DISPLAY_TOPIC);
    EXPECT_EQ(UiLastHelpRequest().file, "/opt/vuzedi/luselhlp.chm::/dlg_jobsettings.htm");

    // The help key on any page asks for the same topic.
    for (int page = 0; page < 4; ++page) {
        const int field[] = {2017, 2014, 2020, 2024};
        UiScriptReset();
        UiScriptAdd("sheet 2000", UiAnswer().page(page).key(field[page], 112).click(IDCANCEL));
        EXPECT_EQ(display(), 0);
        EXPECT_THAT(logged("help html"),
                    ElementsAre("help html 0 0 \"/opt/vuzedi/luselhlp.chm::/dlg_jobsettings.htm\""))
            << page;
    }
}
