// Every dialog of every resource library, laid out by the layer at the default font: each label,
// check box, button and group shows its whole text within the width its template gives it.
#include "ClippedTexts.h"
#include "Library.h"
#include "UiTest.h"

namespace
{

class DialogTextWidthTest : public UiTest
{
};

TEST_F(DialogTextWidthTest, EveryControlShowsItsWholeText)
{
    int dialogs = 0;
    for (const char* library : {"xnresrc.dll", "luzeph.dll", "dceloginres.dll", "lunotifres.dll"}) {
        HMODULE module = LoadLibrary(library);
        ASSERT_NE(module, nullptr) << library;
        AfxSetResourceHandle(module);
        for (UINT id = 1; id < 0x10000; ++id) {
            DWORD size = 0;
            if (!GetResourceData(module, RT_DIALOG, id, &size))
                continue;
            ++dialogs;
            std::vector<std::string> clipped;
            int measured = 0;
            UiScriptAdd("dialog " + std::to_string(id),
                        UiAnswer()
                            .call([&](CWnd& dialog) { clipped = ClippedTexts(dialog, measured); })
                            .cancel());
            CDialog dialog(id);
            EXPECT_EQ(dialog.DoModal(), IDCANCEL) << library << " dialog " << id;
            EXPECT_GT(measured, 0) << library << " dialog " << id << ": no text was measured";
            EXPECT_THAT(clipped, ::testing::IsEmpty()) << library << " dialog " << id;
        }
        AfxSetResourceHandle(nullptr);
        FreeLibrary(module);
    }
    // The job settings pages, the monitor's, the job list's, the destinations', the login's
    // and the receiver's dialogs were all there to be measured.
    EXPECT_GE(dialogs, 20);
}

} // namespace
