// Resubmitting a job to another printer from the job list: the printer chosen in the selection
// dialog reaches the server, and each way it can fail is told to the user.
#include "JobListFixture.h"

#include "CLujobsView.h"
#include "CSelectPrinterDlg.h"

namespace
{

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class CSelectPrinterDlgTest : public JobListFixture
{
protected:
    // The resubmissions the simulator received, each as "<job> to <printer>".
    std::vector<std::string> resubmissions() const
    {
        std::vector<std::string> seen;
        for (const auto& [code, text] : sim->requests()) {
            // Only requests with code 13 count. In the failure case below, the script that refuses
            // "command 13" makes resubmission fail, so code 13 is the request a resubmission
            // sends.
            if (code != 13)
                continue;
            std::vector<std::string> objects;
            for (const std::string& line : operationLines(text)) {
                // Of a request's operation lines, those starting "zO" name objects, and the text
                // after the two-letter prefix is kept. In the expected "12 to p2", the printer's
                // line comes first and the job's second.
                if (line.rfind("zO", 0) == 0)
                    objects.push_back(line.substr(2));
            }
            // A request with any other number of object lines is kept whole, so an unexpected form
            // appears in the failure message instead of being dropped.
            seen.push_back(objects.size() == 2 ? objects[1] + " to " + objects[0] : text);
        }
        return seen;
    }
};

TEST_F(CSelectPrinterDlgTest, ResubmitSendsTheJobToTheChosenPrinter)
{
    open("p1");
    selectRows({rowOf("12")});
    // Item 1 of control 21000 in dialog 20000 is chosen, and the expectation shows it is p2, the
    // simulator's other printer.
    UiScriptAdd("dialog 20000", UiAnswer().select(21000, 1).click(IDOK));
    app->GetMainFrame()->SendCommand(ID_JOB_RESUBMIT);
    EXPECT_THAT(resubmissions(), ElementsAre("12 to p2"));
    EXPECT_THAT(boxes(), IsEmpty());

    // Cancel sends nothing.
    selectRows({rowOf("12")});
    UiScriptAdd("dialog 20000", UiAnswer().click(IDCANCEL));
    app->GetMainFrame()->SendCommand(ID_JOB_RESUBMIT);
    // The count stays at one because resubmissions() counts every code-13 request received since
    // the simulator started.
    EXPECT_EQ(resubmissions().size(), 1u);
}

TEST_F(CSelectPrinterDlgTest, ResubmitFailuresAreTold)
{
    struct Case {
        const char* name;
        const char* script;
        bool dialog;
        const char* box;
    };
    // In the first case the printers are listed, the dialog opens and OK sends a request the
    // server refuses. In the second case the request holding the printer query fails, so no dialog
    // opens and a second box follows.
    const Case cases[] = {
        {"server refuses the resubmission", "rule command 13\n  err 5010-100 Not now.\n", true,
         "Not now."},
        {"printers cannot be listed",
         "rule contains 1.0.10175.1.3.2.5==\n  err 5010-999 No list.\n", false, "No list."},
    };
    open("p1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers are cleared around each case, so a dialog answer one case leaves unused cannot
        // answer the next.
        UiScriptReset();
        sim->sim.setScript(c.script);
        selectRows({rowOf("12")});
        if (c.dialog)
            UiScriptAdd("dialog 20000", UiAnswer().click(IDOK));
        // Two answers are queued because the failed printer query shows the server's text and then
        // "No printers found".
        answerBoxes(2);
        const size_t before = resubmissions().size();
        app->GetMainFrame()->SendCommand(ID_JOB_RESUBMIT);
        const std::vector<std::string> shown = boxes();
        ASSERT_FALSE(shown.empty());
        EXPECT_THAT(shown.front(), HasSubstr(c.box));
        if (!c.dialog) {
            EXPECT_THAT(shown, ElementsAre(HasSubstr(c.box), "No printers found"));
            EXPECT_EQ(resubmissions().size(), before) << "nothing to resubmit to";
        }
        UiScriptReset();
    }
    // Without a selected job nothing is asked.
    answerBoxes(1);
    selectRows({});
    app->GetMainFrame()->SendCommand(ID_JOB_RESUBMIT);
    EXPECT_THAT(boxes(), ElementsAre("At least one job must be selected."));
}

} // namespace
