/*
 * Finds the server's logical printers for the view's document and lists them in a dialog from
 * which the user picks one by name. FindPrinters fills the dialog's storage, which then owns the
 * printer objects; each list row points at one of them, and the cells take their text on demand
 * from the attributes in CELL_ATTRIBUTES. The dialog's picked name drives two view commands:
 * resubmitting the selected job to that printer, or making it the document's printer and
 * refreshing.
 */
#include "CSelectPrinterDlg.h"

#include "CFindObjectsDlg.h"
#include "CListCtrl.h"
#include "CLujobsDoc.h"
#include "CLujobsView.h"
#include "ClientErrorMessage.h"
#include "DeskResources.h"
#include "HtmlHelp.h"
#include "JobListSettings.h"
#include "MessageBox.h"
#include "XnJob.h"
#include "XnPrinter.h"

#include <cstring>

namespace
{

// One attribute per list column, in column order; OnNotify indexes this array by sub-item, so its
// three entries bound the columns.
const char* const CELL_ATTRIBUTES[] = {"1.0.10175.1.3.2.0", "1.0.10175.1.3.2.2",
                                       "1.0.10175.1.3.0.1"};

// The storage is 1-based; each printer is deleted before the storage is cleaned, so no pointer
// remains to a freed object.
void emptyPrinters(SimpleStorage<XnObject*>& printers)
{
    for (int i = 1; i <= printers.getNumElems(); ++i) {
        XnObject* printer = nullptr;
        printers.getNthElem(i, printer);
        delete printer;
    }
    printers.clean();
}

} // namespace

int FindPrinters(CLujobsView& view, SimpleStorage<XnObject*>& printers)
{
    // Emptying first means a repeated search never keeps printers from an earlier one.
    emptyPrinters(printers);
    XnPrinter query;
    query.createAttribute(
        Str("1.3.57.0.4.3.3.999.7 = 1.0.10175.1.3.2.0 1.0.10175.1.3.2.2 1.0.10175.1.3.0.1"));
    query.createAttribute(
        Str("1.3.57.0.4.3.3.999.5 = \"(1.0.10175.1.3.2.5==1.3.57.0.4.3.6.999.8)\""));
    query.setBindingName(view.GetDocument().m_bindingName);
    Str message;
    int result = 0;
    {
        // The stand-by window is up only for the duration of findObjects and is destroyed before
        // any error box appears.
        CFindObjectsDlg standBy;
        standBy.Create();
        result = query.findObjects(printers, message, 0, 0);
        standBy.DestroyWindow();
    }
    if (result != 0)
        ClientErrorMessage(result, message).Show();
    // The count is returned even after a failure, so callers see 0 when nothing was stored.
    return printers.getNumElems();
}

CSelectPrinterDlg::CSelectPrinterDlg() : CDialog(20000) {}

CSelectPrinterDlg::~CSelectPrinterDlg()
{
    emptyPrinters(m_printers);
}

BOOL CSelectPrinterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* list = static_cast<CListCtrl*>(GetDlgItem(21000));
    if (!list)
        return FALSE;
    list->InsertColumn(0, AfxLoadString(25000).c_str(), LVCFMT_LEFT, 128);
    list->InsertColumn(1, AfxLoadString(25001).c_str(), LVCFMT_LEFT, 128);
    list->InsertColumn(2, AfxLoadString(25002).c_str(), LVCFMT_LEFT, 256);
    // row counts only inserted items, apart from i, because null entries are skipped and must
    // leave no gap.
    int row = 0;
    for (int i = 1; i <= m_printers.getNumElems(); ++i) {
        XnObject* printer = nullptr;
        m_printers.getNthElem(i, printer);
        if (!printer)
            continue;
        const std::string name = CLujobsDoc::FirstValue(*printer, CELL_ATTRIBUTES[0]);
        if (list->InsertItem(row, name.c_str()) < 0) {
            MessageBox(GetSafeHwnd(), "Could not load list of printers", "", MB_OK);
            return FALSE;
        }
        // The row keeps a raw pointer into m_printers, so the list is valid only while the dialog
        // still owns its printers.
        list->SetItemData(row, reinterpret_cast<DWORD_PTR>(printer));
        for (int column = 0; column < 3; ++column)
            list->SetItemText(row, column, LPSTR_TEXTCALLBACK);
        if (row == 0)
            list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ++row;
    }
    return TRUE;
}

BOOL CSelectPrinterDlg::OnNotify(UINT id, int code, NMLISTVIEW* info)
{
    if (id != 21000)
        return FALSE;
    if (code == LVN_GETDISPINFO) {
        const auto* printer = reinterpret_cast<const XnObject*>(info->lParam);
        // The sub-item check keeps the index inside CELL_ATTRIBUTES, and a missing buffer or
        // printer leaves the cell blank.
        if (!printer || !info->pszText || info->cchTextMax <= 0 || info->iSubItem < 0 ||
            info->iSubItem > 2)
            return TRUE;
        std::string text = CLujobsDoc::FirstValue(*printer, CELL_ATTRIBUTES[info->iSubItem]);
        if (text.empty())
            text = "(not set)";
        CLujobsView::CopyDisplayText(text, *info);
        return TRUE;
    }
    if (code == NM_DBLCLK) {
        // A double click acts as OK, with the same no-selection check.
        OnOK();
        return TRUE;
    }
    return FALSE;
}

BOOL CSelectPrinterDlg::OnCommand(UINT id, UINT code)
{
    // The same number as ID_HELP_USING opens this dialog's help topic.
    if (id == 57670) {
        HtmlHelp(GetSafeHwnd(),
                 (InstallDirectory() + "luselhlp.chm::/dlg_lumselect_queue.htm").c_str(),
                 HH_DISPLAY_TOPIC, 0);
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void CSelectPrinterDlg::OnOK()
{
    auto* list = static_cast<CListCtrl*>(GetDlgItem(21000));
    const int row = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
    // With nothing selected the message is shown and the dialog stays open.
    if (row < 0) {
        MessageBox(GetSafeHwnd(), AfxLoadString(23000).c_str(), "", MB_OK);
        return;
    }
    m_printerName = list->GetItemTextUtf8(row, 0);
    EndDialog(IDOK);
}

void CLujobsView::OnJobResubmit()
{
    XnJob* selected = GetSelectedJob();
    if (!selected)
        return;
    // The id is taken before the modal dialog so the new job object needs only that name.
    const std::string id = CLujobsDoc::JobId(*selected);
    CSelectPrinterDlg dialog;
    // A search failure shows its own message before this one, so the user can see both.
    if (FindPrinters(*this, dialog.m_printers) == 0) {
        MessageBox(GetSafeHwnd(), "No printers found", "", MB_OK);
        return;
    }
    if (dialog.DoModal() != IDOK || dialog.m_printerName.empty())
        return;
    XnJob job;
    // Only the object name is set: the server identifies the job by its id.
    job.setObjectName(Str(id.c_str()));
    Str message;
    // The resubmission's outcome is reported as every other command's.
    const int result = job.resubmit(Str(dialog.m_printerName.c_str()), message);
    if (result != 0)
        ClientErrorMessage(result, message).Show();
}

void CLujobsView::OnSelectPrinter()
{
    CSelectPrinterDlg dialog;
    if (FindPrinters(*this, dialog.m_printers) == 0) {
        ClientErrorMessage(0, Str("No printers found")).Show();
        return;
    }
    // The flag is true only while the dialog is modal.
    m_printerDialogOpen = true;
    const bool chosen = dialog.DoModal() == IDOK && !dialog.m_printerName.empty();
    m_printerDialogOpen = false;
    if (!chosen)
        return;
    // The chosen name becomes the document's printer, and the refresh lists that printer's jobs.
    m_document.m_printerName = Str(dialog.m_printerName.c_str());
    OnRefresh();
}
