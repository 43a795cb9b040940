// The job list's view: one row per job of the document, and the commands on the selected job
// (cancel, hold, release, resubmit, properties), refresh, the show-all-users toggle, printer
// selection, settings and help.
#pragma once

#include "CLujobsDoc.h"
#include "CListView.h"

#include <functional>
#include <string>

class XnJob;

// Command ids of the job list.
enum : UINT {
    ID_JOB_CANCEL = 32771,
    ID_JOB_RELEASE = 32772,
    ID_JOB_HOLD = 32773,
    ID_JOB_RESUBMIT = 32774,
    ID_JOB_PROPERTIES = 32775,
    ID_VIEW_REFRESH = 32778,
    ID_SELECT_PRINTER = 32779,
    ID_SETTINGS = 32788,
    ID_SHOW_ALL_USERS = 32789,
    ID_HELP_INDEX = 57666,
    ID_HELP_USING = 57670,
};

class CLujobsView : public CListView, public CJobListView
{
public:
    explicit CLujobsView(CLujobsDoc& document);
    ~CLujobsView() override;

    CLujobsDoc& GetDocument() const { return m_document; }

    // Columns and image lists, then the rows of the document.
    void OnInitialUpdate();
    void OnJobsReleasing() override;
    void OnUpdate(int hint) override;
    BOOL OnNotify(UINT id, int code, NMLISTVIEW* info) override;
    // A command of the frame; TRUE when the view handles it.
    BOOL OnCmdMsg(UINT id);

    // The job of the one selected row; null (and, when asked, a message) otherwise.
    XnJob* GetSelectedJob(bool tell = true);
    // Whose job id names: the user's, another's, or unknown (the failure has been shown).
    enum class Owner { User, Other, Unknown };
    Owner CheckJobOwner(const std::string& jobId);

    void OnJobCancel();
    void SetJobHold(bool hold);
    void OnJobResubmit();
    void ShowJobProperties();
    void OnRefresh();
    void OnToggleShowAllUsers();
    void OnSelectPrinter();
    void OnSettings();
    void OnHelpTopic();
    void OnHelpIndex();

    // The text into the list's buffer (pszText, cchTextMax), cut to fit.
    static void CopyDisplayText(const std::string& text, NMLISTVIEW& info);
    // Comparison of two jobs by column (the list's sort), -1, 0 or 1.
    static int CompareJobs(const XnJob* first, const XnJob* second, int column);
    // The text of a cell: the column's first value, column 1 as local time.
    static std::string CellText(const XnJob& job, int column);

    // Told the document's title after a refresh (the frame shows it).
    std::function<void(const std::string&)> m_titleChanged;

    bool m_propertySheetOpen = false;
    bool m_printerDialogOpen = false;

private:
    void FillRows();
    // The selected job and its id when the user owns it; otherwise the reason has been shown.
    bool UsersSelectedJob(XnJob*& selected, std::string& id, const char* refusal);

    CLujobsDoc& m_document;
};

// The user name the job list's checks and toggle read (512 bytes, with the fall-backs).
std::string JobListUserName();
