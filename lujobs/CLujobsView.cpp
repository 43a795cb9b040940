/*
 * Shows the document's jobs in a list control whose rows hold job pointers as item data and ask
 * for their cell text on demand. CellText and CompareJobs read each cell's value from the job's
 * first attribute value through the column table, for display and for column sorting. Cancel and
 * hold first ask the server who owns the selected job and act only for the user's own jobs, each
 * time through a fresh job proxy named by the job's id. The view registers with the document,
 * which tells it to drop its rows before jobs are destroyed. All list control work goes through
 * UiRun or UiCall.
 */
#include "CLujobsView.h"

#include "COleDataSource.h"
#include "CMenu.h"
#include "CWaitCursor.h"
#include "ClientErrorMessage.h"
#include "CodePage.h"
#include "HtmlHelp.h"
#include "JobListSettings.h"
#include "MessageBox.h"
#include "Socket.h"
#include "UiThread.h"
#include "XnJob.h"

#include <cstring>

#ifndef HH_DISPLAY_INDEX
// Defined here only when the help header does not already define it.
#define HH_DISPLAY_INDEX 0x2u
#endif

namespace
{

// One list column: its heading, its width, the job attribute its cells show, and whether sorting
// reads that value as an integer.
struct Column {
    const char* heading;
    int width;
    const char* attribute;
    bool numeric;
};

// The table's order is the list's column order, so an iSubItem indexes it directly; index 1 is the
// time column that CellText formats.
const Column columns[] = {
    {"Name", 256, "1.0.10175.1.3.1.1", false},
    {"Submission Time", 164, "1.0.10175.1.3.1.204", false},
    {"Global Job ID", 128, "1.0.10175.1.3.1.0", false},
    {"Page Count", 96, "1.0.10175.1.3.1.107", true},
    {"Originator", 128, "1.0.10175.1.3.1.2", false},
    {"Position in queue", 96, "1.0.10175.1.3.1.212", true},
};
constexpr int columnCount = sizeof columns / sizeof columns[0];

const char* const OWNER = "1.0.10175.1.3.1.3";

// SortItems adapter: the first two values are the rows' item data, the job pointers set in
// FillRows, and the third is the clicked column.
int compareRows(LPARAM first, LPARAM second, LPARAM column)
{
    return CLujobsView::CompareJobs(reinterpret_cast<const XnJob*>(first),
                                    reinterpret_cast<const XnJob*>(second),
                                    static_cast<int>(column));
}

// A new job proxy named by id, with the attribute texts given.
void nameJob(XnJob& job, const std::string& id, std::initializer_list<std::string> attributes)
{
    // Each text is an attribute in "name = value" form; naming the proxy by id makes the server
    // requests address that job.
    for (const std::string& text : attributes)
        job.createAttribute(Str(text.c_str()));
    job.setObjectName(Str(id.c_str()));
}

} // namespace

// The name an owner is compared with, and the one the show-all-users setting is stored under.
std::string JobListUserName()
{
    return WindowsUserName(512);
}

CLujobsView::CLujobsView(CLujobsDoc& document) : m_document(document)
{
    // Registration lets the document send OnJobsReleasing and OnUpdate here; the destructor
    // unregisters, so the document must outlive the view.
    m_document.AddView(this);
}

CLujobsView::~CLujobsView()
{
    m_document.RemoveView(this);
}

void CLujobsView::OnInitialUpdate()
{
    UiRun([this] {
        CListCtrl& list = GetListCtrl();
        // Columns and icons are added only while the list is still bare, so a repeated initial
        // update only refills the rows.
        if (list.columnCount() <= 1 && list.GetItemCount() == 0) {
            for (int i = 0; i < columnCount; ++i)
                list.InsertColumn(i, columns[i].heading, LVCFMT_LEFT, columns[i].width);
            list.AddLargeIcon(130);
            list.AddSmallIcon(131);
        }
        FillRows();
    });
}

void CLujobsView::FillRows()
{
    UiRun([this] {
        CListCtrl& list = GetListCtrl();
        // Old rows go first, and row counts only inserted jobs, so a null job leaves no gap in the
        // row indexes.
        list.DeleteAllItems();
        int row = 0;
        for (int i = 1; i <= m_document.GetJobCount(); ++i) {
            XnJob* job = m_document.GetJob(i);
            if (!job)
                continue;
            // LPSTR_TEXTCALLBACK makes the list ask for each cell through LVN_GETDISPINFO; the
            // item data is a job the document owns, not a copy.
            list.InsertItem(row, LPSTR_TEXTCALLBACK, 0);
            list.SetItemData(row, reinterpret_cast<DWORD_PTR>(job));
            for (int column = 1; column < columnCount; ++column)
                list.SetItemText(row, column, LPSTR_TEXTCALLBACK);
            ++row;
        }
    });
}

void CLujobsView::OnJobsReleasing()
{
    // Called from the document's EmptyJobs before any job is deleted, so no row keeps a pointer to
    // a destroyed job.
    UiRun([this] { GetListCtrl().DeleteAllItems(); });
}

void CLujobsView::OnUpdate(int hint)
{
    // Any hint other than 0 is ignored.
    if (hint == 0)
        FillRows();
}

void CLujobsView::CopyDisplayText(const std::string& text, NMLISTVIEW& info)
{
    // One byte is kept for the terminator; OnNotify has already ensured cchTextMax is positive.
    // With cchTextMax 5, room is 4, so a 10-byte text is cut by Utf8Boundary against 4 bytes and
    // the terminator follows.
    const std::size_t room = static_cast<std::size_t>(info.cchTextMax) - 1;
    // Cut where a character starts, so the cell never ends in part of one.
    const std::size_t length =
        text.size() <= room ? text.size() : Utf8Boundary(text.data(), text.size(), room);
    std::memcpy(info.pszText, text.data(), length);
    info.pszText[length] = '\0';
}

std::string CLujobsView::CellText(const XnJob& job, int column)
{
    if (column < 0 || column >= columnCount)
        return "";
    const std::string value = CLujobsDoc::FirstValue(job, columns[column].attribute);
    // Only the submission time column goes through FormatServerTime; every other column shows the
    // value as the server gave it.
    return column == 1 ? FormatServerTime(value) : value;
}

int CLujobsView::CompareJobs(const XnJob* first, const XnJob* second, int column)
{
    // Null jobs or a column outside the table compare equal, so such rows keep no particular
    // order.
    if (!first || !second || column < 0 || column >= columnCount)
        return 0;
    const Str a(CLujobsDoc::FirstValue(*first, columns[column].attribute).c_str());
    const Str b(CLujobsDoc::FirstValue(*second, columns[column].attribute).c_str());
    // Numeric columns compare integers, so "10" sorts after "9"; both values start at 0 before
    // intVal reads them.
    if (columns[column].numeric) {
        int x = 0, y = 0;
        a.intVal(x);
        b.intVal(y);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Text columns use only Str's greater-than, which gives -1, 0 or 1.
    if (a > b)
        return 1;
    if (b > a)
        return -1;
    return 0;
}

BOOL CLujobsView::OnNotify(UINT, int code, NMLISTVIEW* info)
{
    switch (code) {
    case LVN_GETDISPINFO: {
        const auto* job = reinterpret_cast<const XnJob*>(info->lParam);
        // Without a job or a buffer nothing is copied, yet the message still counts as handled.
        if (!job || !info->pszText || info->cchTextMax <= 0)
            return TRUE;
        CopyDisplayText(CellText(*job, info->iSubItem), *info);
        return TRUE;
    }
    case LVN_COLUMNCLICK:
        // Each click sorts by the clicked column in the order CompareJobs gives, so clicking again
        // gives the same order.
        GetListCtrl().SortItems(compareRows, static_cast<DWORD_PTR>(info->iSubItem));
        return TRUE;
    case NM_DBLCLK:
        ShowJobProperties();
        return TRUE;
    case NM_RCLICK: {
        CMenu menu;
        menu.CreatePopupMenu();
        // GetSelectedJob(false) quietly returns null for no selection or several, and then only
        // Refresh is offered.
        if (GetSelectedJob(false)) {
            menu.AppendMenu(MF_STRING, ID_JOB_CANCEL, "&Cancel");
            menu.AppendMenu(MF_STRING, ID_JOB_PROPERTIES, "&Properties...");
        } else {
            menu.AppendMenu(MF_STRING, ID_VIEW_REFRESH, "&Refresh");
        }
        int x = 0, y = 0;
        viewOrigin(x, y);
        x += clickX();
        y += clickY();
        // The view origin plus the click offset places the menu; in the right half of the desktop
        // it is right-aligned, so it opens toward the centre.
        const UINT align = x > UiDesktopSize().x / 2 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
        // TPM_RETURNCMD returns the chosen command instead of posting it, or 0 when dismissed; a
        // chosen one runs through OnCmdMsg at once.
        if (UINT chosen = menu.TrackPopupMenu(align | TPM_RETURNCMD, x, y, this))
            OnCmdMsg(chosen);
        return TRUE;
    }
    case LVN_BEGINDRAG: {
        // The static keeps the format to one registration for the view's whole run.
        static const UINT format = RegisterClipboardFormat("LUJOB");
        XnJob* job = GetSelectedJob(false);
        if (!job)
            return TRUE;
        // The drag carries only the job's id text, terminator included, in the "LUJOB" format.
        const std::string id = CLujobsDoc::JobId(*job);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, id.size() + 1);
        if (!block)
            return TRUE;
        std::memcpy(GlobalLock(block), id.c_str(), id.size() + 1);
        GlobalUnlock(block);
        COleDataSource source;
        source.CacheGlobalData(format, block);
        source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CLujobsView::OnCmdMsg(UINT id)
{
    switch (id) {
    case ID_JOB_CANCEL:
        OnJobCancel();
        return TRUE;
    case ID_JOB_RELEASE:
        SetJobHold(false);
        return TRUE;
    case ID_JOB_HOLD:
        SetJobHold(true);
        return TRUE;
    case ID_JOB_RESUBMIT:
        OnJobResubmit();
        return TRUE;
    case ID_JOB_PROPERTIES:
        ShowJobProperties();
        return TRUE;
    case ID_VIEW_REFRESH:
        OnRefresh();
        return TRUE;
    case ID_SELECT_PRINTER:
        OnSelectPrinter();
        return TRUE;
    case ID_SETTINGS:
        OnSettings();
        return TRUE;
    case ID_SHOW_ALL_USERS:
        OnToggleShowAllUsers();
        return TRUE;
    case ID_HELP_INDEX:
        OnHelpIndex();
        return TRUE;
    case ID_HELP_USING:
        OnHelpTopic();
        return TRUE;
    default:
        return FALSE;
    }
}

XnJob* CLujobsView::GetSelectedJob(bool tell)
{
    const CListCtrl& list = GetListCtrl();
    // The selected job's pointer is returned only when exactly one row is selected.
    const UINT selected = UiCall([&] { return list.GetSelectedCount(); });
    if (selected == 1) {
        return UiCall([&] {
            const int row = list.GetNextItem(-1, LVNI_SELECTED);
            return reinterpret_cast<XnJob*>(list.GetItemData(row));
        });
    }
    // With tell false the caller gets null and the user sees nothing.
    if (tell)
        AfxMessageBox(selected == 0 ? "At least one job must be selected."
                                    : "More than one job selected.",
                      MB_OK);
    return nullptr;
}

CLujobsView::Owner CLujobsView::CheckJobOwner(const std::string& jobId)
{
    // A temporary proxy named by the job's id asks the server for the owner attribute, which then
    // sits on this proxy and not on the listed job.
    XnJob job;
    nameJob(job, jobId,
            {std::string("1.3.57.0.4.3.3.999.7 = ") + OWNER + " ",
             "1.3.57.0.4.3.3.999.8 = 1.3.57.0.4.3.6.999.5"});
    char** names = nullptr;
    int count = 0;
    char* out = nullptr;
    Str message;
    const int result = job.listAttributes(names, 0, 0, count, out, message);
    if (result != 0) {
        // Without an answer nobody knows the owner: say why instead of refusing.
        ClientErrorMessage(result, message).Show();
        return Owner::Unknown;
    }
    Str host;
    Socket::getHostName(host);
    const std::string owner = CLujobsDoc::FirstValue(job, OWNER);
    // The owner must read exactly user "@" host; for user "ann" on host "pc7" only "ann@pc7"
    // counts. An empty owner counts as someone else.
    if (owner.empty() || owner != JobListUserName() + "@" + host.ptr())
        return Owner::Other;
    return Owner::User;
}

bool CLujobsView::UsersSelectedJob(XnJob*& selected, std::string& id, const char* refusal)
{
    selected = GetSelectedJob();
    if (!selected)
        return false;
    id = CLujobsDoc::JobId(*selected);
    if (id.empty())
        return false;
    // Unknown has already shown the server's error, so only Other gets the refusal, and only User
    // lets the caller go on.
    const Owner owner = CheckJobOwner(id);
    if (owner == Owner::Other)
        AfxMessageBox(refusal, MB_OK | MB_ICONSTOP);
    return owner == Owner::User;
}

void CLujobsView::OnJobCancel()
{
    XnJob* selected = nullptr;
    std::string id;
    if (!UsersSelectedJob(selected, id, "You are not authorized to cancel this job"))
        return;
    XnJob job;
    // The cancel goes through a fresh proxy named by the id, so the listed job stays in place
    // until destroy succeeds.
    nameJob(job, id, {"1.3.57.0.4.2.7.0.5 = 1.3.57.0.4.3.6.999.7"});
    Str message;
    const int result = job.destroy(message);
    if (result == 0) {
        // The row is deleted before RemoveJob destroys the job, which RemoveJob expects of its
        // caller.
        UiRun([&] {
            CListCtrl& list = GetListCtrl();
            for (int row = 0; row < list.GetItemCount(); ++row) {
                if (reinterpret_cast<XnJob*>(list.GetItemData(row)) == selected) {
                    list.DeleteItem(row);
                    break;
                }
            }
        });
        m_document.RemoveJob(selected);
        return;
    }
    // A reply that begins with "5010-100 " gets the same refusal as a job owned by someone else.
    if (std::strncmp(message.ptr(), "5010-100 ", 9) == 0)
        AfxMessageBox("You are not authorized to cancel this job", MB_OK | MB_ICONSTOP);
    else
        ClientErrorMessage(result, message).Show();
}

void CLujobsView::SetJobHold(bool hold)
{
    XnJob* selected = nullptr;
    std::string id;
    if (!UsersSelectedJob(selected, id, "You are not authorized to modify this job"))
        return;
    XnJob job;
    nameJob(job, id,
            {std::string("1.0.10175.1.3.1.32 = ") +
             (hold ? "1.3.57.0.4.3.6.999.6" : "1.3.57.0.4.3.6.999.7")});
    Str message;
    int result = 0;
    {
        CWaitCursor wait;
        result = job.set(message);
    }
    // An empty reply message is replaced by a fixed text.
    if (result != 0)
        AfxMessageBox(message.isEmpty() ? "Error connecting to client" : message.ptr(), MB_OK);
}

void CLujobsView::OnRefresh()
{
    // QueryJobs empties the storage first, and that makes every view drop its rows through
    // OnJobsReleasing.
    const bool found = m_document.QueryJobs();
    // The storage was emptied (and the rows with it) before the query; a failure leaves both so.
    UiRun([this] { GetListCtrl().DeleteAllItems(); });
    if (!found)
        return;
    FillRows();
    // The other views rebuild with hint 0, since this view has filled itself; the new title then
    // goes to the title callback when one is set.
    m_document.UpdateAllViews(this, 0);
    m_document.SetTitle(m_document.m_printerName.ptr());
    if (m_titleChanged)
        m_titleChanged(m_document.GetTitle());
}

void CLujobsView::OnToggleShowAllUsers()
{
    // The toggled setting is stored for this user, and QueryJobs reloads the settings, so the
    // refresh already uses the new value.
    ToggleShowAllUsersJobs(JobListUserName());
    OnRefresh();
}

void CLujobsView::OnHelpTopic()
{
    // The help topic follows whether the job property sheet is open, and is looked up in the help
    // file of the install directory.
    const std::string topic = InstallDirectory() +
                              (m_propertySheetOpen ? "luselhlp.chm::/dlg_jobprops.htm"
                                                   : "luselhlp.chm::/dlg_lumselect_queue.htm");
    HtmlHelp(GetSafeHwnd(), topic.c_str(), HH_DISPLAY_TOPIC, 0);
}

void CLujobsView::OnHelpIndex()
{
    HtmlHelp(GetSafeHwnd(), (InstallDirectory() + "luselhlp.chm").c_str(), HH_DISPLAY_INDEX, 0);
}
