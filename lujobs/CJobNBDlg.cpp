/*
 * Builds and fills the read-only job properties sheet. ShowJobProperties puts the selected job's
 * id in the caption and calls Fill before the sheet is shown. Fill asks the server for a fixed
 * list of job attributes in one call and copies values into the six pages, some as they are and
 * some turned into value names, local times or whole numbers. Each page keeps what it shows in
 * maps keyed by control id. DoDataExchange writes those maps into the controls and never reads
 * them back.
 */
#include "CJobNBDlg.h"

#include "CLujobsDoc.h"
#include "CLujobsView.h"
#include "CWaitCursor.h"
#include "ClientErrorMessage.h"
#include "DeskResources.h"
#include "JobListSettings.h"
#include "ValueNameTable.h"
#include "XnDocument.h"
#include "XnJob.h"

#include <cstdlib>

namespace
{

// Fill sends these as the values of its request attribute, and every attribute Fill reads appears
// here.
const char* const REQUESTED_PROPERTIES[] = {
    "1.0.10175.1.3.1.1",   "1.0.10175.1.3.1.200", "1.0.10175.1.3.1.228",
    "1.0.10175.1.3.1.212", "1.0.10175.1.3.1.107", "1.0.10175.1.3.1.2",
    "1.0.10175.1.3.0.10",  "1.0.10175.1.3.1.32",  "1.0.10175.1.3.1.35",
    "1.0.10175.1.3.1.34",  "1.0.10175.1.3.1.37",  "1.3.57.0.4.3.3.1.4",
    "1.0.10175.1.3.1.15",  "1.0.10175.1.3.1.38",  "1.0.10175.1.3.1.204",
    "1.0.10175.1.3.1.224", "1.0.10175.1.3.1.206", "1.0.10175.1.3.1.207",
    "1.0.10175.1.3.1.225", "1.0.10175.1.3.1.205", "1.0.10175.1.3.1.218",
    "1.2.840.113554.1.1.3.1.229", "1.3.57.0.4.3.3.1.3", "1.0.10175.1.3.1.201",
    "1.0.10175.1.3.1.3",   "1.0.10175.1.3.1.9",   "1.0.10175.1.3.2.14",
    "1.0.10175.1.3.1.81",  "1.0.10175.1.3.1.61",  "1.0.10175.1.3.1.72",
    "1.0.10175.1.3.1.98",  "1.0.10175.1.3.15.4",  "1.3.57.0.4.3.3.15.0",
    "1.0.10175.1.3.2.100",
};

// The whole number of a text's leading digits; 0 when there are none.
int number(const std::string& text)
{
    return std::atoi(text.c_str());
}

std::string name(const std::string& value)
{
    return LookupValueName(value.c_str());
}

std::string localTime(const std::string& value)
{
    // An empty value stays empty and is not passed to FormatServerTime, so an unset time shows as
    // blank.
    return value.empty() ? value : FormatServerTime(value);
}

} // namespace

// Every id in numberIds starts at 0 and every id in checkIds starts unchecked, so those controls
// show that until Fill sets them.
CJobNBPage::CJobNBPage(UINT templateId, std::initializer_list<int> numberIds,
                       std::initializer_list<int> checkIds)
    : CPropertyPage(templateId)
{
    m_psp.dwFlags |= PSP_HASHELP;
    for (int id : numberIds)
        m_numbers[id] = 0;
    for (int id : checkIds)
        m_checks[id] = 0;
}

BOOL CJobNBPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Edit controls become read-only and check boxes are hidden, so the user cannot change
    // anything on the page.
    for (int id : controlIds()) {
        CWnd* control = GetDlgItem(id);
        if (!control)
            continue;
        if (control->kind() == ControlKind::Edit || control->kind() == ControlKind::MultiEdit)
            static_cast<CEdit*>(control)->SetReadOnly(TRUE);
        if (control->kind() == ControlKind::Check)
            control->ShowWindow(SW_HIDE);
    }
    return TRUE;
}

// Always lets the user leave the page, since nothing on it is checked.
BOOL CJobNBPage::OnKillActive()
{
    return TRUE;
}

// A number takes precedence over a text with the same id, and an id in neither map shows as empty.
// For example, Number(1013) set to 2 shows as "2".
std::string CJobNBPage::Shown(int id) const
{
    auto n = m_numbers.find(id);
    if (n != m_numbers.end())
        return std::to_string(n->second);
    auto t = m_texts.find(id);
    return t == m_texts.end() ? std::string() : t->second;
}

void CJobNBPage::DoDataExchange(CDataExchange* dx)
{
    // The fields only show: nothing is taken back from the controls.
    if (dx->m_bSaveAndValidate)
        return;
    for (auto& [id, text] : m_texts)
        DDX_Text(dx, id, text);
    // Each number goes through a temporary text, so the control shows its decimal form.
    for (auto& [id, value] : m_numbers) {
        std::string text = std::to_string(value);
        DDX_Text(dx, id, text);
    }
    for (auto& [id, value] : m_checks)
        DDX_Check(dx, id, value);
}

CJobNBDlg::CJobNBDlg(const std::string& caption, CLujobsView* view)
    : CPropertySheet(caption.c_str()), m_view(view)
{
    // PSH_NOAPPLYNOW removes the Apply button. The order of the AddPage calls is the tab order the
    // user sees.
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
    AddPage(&m_summary);
    AddPage(&m_processing);
    AddPage(&m_progress);
    AddPage(&m_scheduling);
    AddPage(&m_status);
    AddPage(&m_docSummary);
}

BOOL CJobNBDlg::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    // OK is hidden and Cancel is relabelled from string 32790, which leaves one button to close
    // the sheet.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->ShowWindow(SW_HIDE);
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->SetWindowText(AfxLoadString(32790).c_str());
    if (CWnd* help = GetDlgItem(IDHELP))
        help->SetWindowText(AfxLoadString(32791).c_str());
    return TRUE;
}

void CJobNBDlg::OnHelp()
{
    // Help is forwarded to the owning view and does nothing when there is none.
    if (m_view)
        m_view->OnHelpTopic();
}

bool CJobNBDlg::Fill(const std::string& jobId)
{
    // The request reads "1.3.57.0.4.3.3.999.7 =" followed by each listed id after a space, for
    // example "... = 1.0.10175.1.3.1.1 1.0.10175.1.3.1.200 ...".
    std::string requested = "1.3.57.0.4.3.3.999.7 =";
    for (const char* id : REQUESTED_PROPERTIES)
        requested += std::string(" ") + id;
    XnJob job;
    job.createAttribute(Str(requested.c_str()));
    job.createAttribute(Str("1.3.57.0.4.3.3.999.8 = 1.3.57.0.4.3.6.999.5"));
    job.setObjectName(Str(jobId.c_str()));
    char** names = nullptr;
    int count = 0;
    char* out = nullptr;
    Str message;
    int result = 0;
    {
        // The wait cursor lasts only for the server call and is gone before any error box appears.
        CWaitCursor wait;
        result = job.listAttributes(names, 0, 0, count, out, message);
    }
    if (result != 0) {
        // On failure the server's message is shown and false is returned, so ShowJobProperties
        // never opens an unfilled sheet.
        ClientErrorMessage(result, message).Show();
        return false;
    }
    XnDocument document;
    // Only the first document is read. Without one, documentValue gives empty text for every
    // attribute.
    const bool hasDocument = job.getNthDocument(1, document) == 0;
    auto value = [&](const char* attribute) { return CLujobsDoc::FirstValue(job, attribute); };
    auto documentValue = [&](const char* attribute) {
        return hasDocument ? CLujobsDoc::FirstValue(document, attribute) : std::string();
    };

    m_summary.Text(1001) = value("1.0.10175.1.3.1.1");
    m_summary.Text(1002) = name(value("1.0.10175.1.3.1.200"));
    {
        AttributeString reasons;
        std::string text;
        if (job.getAttribute(Str("1.0.10175.1.3.1.228"), reasons) == 0) {
            Str each;
            // getNthValue counts from 1 and returns nonzero after the last value, which ends the
            // loop. Each value becomes one line ending in "\r\n".
            for (int n = 1; reasons.getNthValue(n, each) == 0; ++n)
                text += name(each.ptr()) + "\r\n";
        }
        m_summary.Text(1005) = text;
    }
    m_summary.Text(1007) = value("1.0.10175.1.3.1.2");
    m_summary.Number(1004) = number(value("1.0.10175.1.3.1.212"));
    m_summary.Number(1006) = number(documentValue("1.0.10175.1.3.1.107"));
    // The box is checked when that id appears anywhere inside the value, not only when it is the
    // whole value.
    m_summary.Check(1000) =
        value("1.0.10175.1.3.0.10").find("1.3.57.0.4.3.3.999.12") != std::string::npos;

    {
        // Copies: the third of at most five ":"-separated parts.
        const std::string copies = value("1.0.10175.1.3.1.15");
        std::string parts[5];
        int count = 0;
        std::size_t start = 0;
        // Parts after the fourth colon stay together as the fifth. For example, "a:b:3:c" splits
        // into a, b, 3, c and shows 3, while "a:b" has only two parts and shows 0.
        while (count < 5) {
            const std::size_t colon = count < 4 ? copies.find(':', start) : std::string::npos;
            parts[count++] = copies.substr(start, colon == std::string::npos ? colon : colon - start);
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
        m_processing.Number(1013) = count >= 3 ? number(parts[2]) : 0;
    }
    m_processing.Text(1014) = value("1.0.10175.1.3.1.38");

    // The box is checked only when the value matches exactly.
    m_scheduling.Check(1008) = value("1.0.10175.1.3.1.32") == "1.3.57.0.4.3.6.999.6";
    m_scheduling.Number(1012) = number(value("1.0.10175.1.3.1.35"));
    m_scheduling.Text(1010) = localTime(value("1.0.10175.1.3.1.37"));
    m_scheduling.Text(1009) = localTime(value("1.0.10175.1.3.1.34"));
    m_scheduling.Text(1011) = value("1.3.57.0.4.3.3.1.4");

    m_progress.Text(1014) = localTime(value("1.0.10175.1.3.1.204"));
    m_progress.Text(1015) = name(value("1.0.10175.1.3.1.224"));
    m_progress.Text(1016) = localTime(value("1.0.10175.1.3.1.206"));
    // Field 1017 on this page is always set to empty.
    m_progress.Text(1017) = "";
    m_progress.Number(1018) = number(value("1.0.10175.1.3.1.207"));
    m_progress.Text(1019) = localTime(value("1.0.10175.1.3.1.225"));
    m_progress.Text(1020) = localTime(value("1.0.10175.1.3.1.205"));
    m_progress.Text(1021) = value("1.0.10175.1.3.1.218");

    m_status.Text(1015) = value("1.2.840.113554.1.1.3.1.229");
    m_status.Text(1016) = value("1.3.57.0.4.3.3.1.3");
    m_status.Text(1017) = name(value("1.0.10175.1.3.1.201"));
    m_status.Text(1018) = value("1.0.10175.1.3.1.3");
    m_status.Text(1019) = value("1.0.10175.1.3.1.9");
    m_status.Text(1020) = value("1.0.10175.1.3.2.14");

    m_docSummary.Text(1016) = name(documentValue("1.0.10175.1.3.1.81"));
    const int sides = number(documentValue("1.0.10175.1.3.1.61"));
    // A missing, zero or non-numeric value shows as 1. For example, "2" shows 2 and "" shows 1.
    m_docSummary.Number(1017) = sides == 0 ? 1 : sides;
    m_docSummary.Text(1018) = name(documentValue("1.0.10175.1.3.1.72"));
    m_docSummary.Text(1019) = name(documentValue("1.0.10175.1.3.1.98"));
    m_docSummary.Text(1020) = name(documentValue("1.0.10175.1.3.15.4"));
    m_docSummary.Text(1021) = documentValue("1.3.57.0.4.3.3.15.0");
    m_docSummary.Text(1022) = documentValue("1.0.10175.1.3.2.100");
    return true;
}

void CLujobsView::ShowJobProperties()
{
    XnJob* selected = GetSelectedJob();
    if (!selected)
        return;
    const std::string id = CLujobsDoc::JobId(*selected);
    std::string caption = AfxLoadString(1023);
    // Only the first "%1" in the caption is replaced by the job id.
    const std::size_t mark = caption.find("%1");
    if (mark != std::string::npos)
        caption.replace(mark, 2, id);
    CJobNBDlg sheet(caption, this);
    if (!sheet.Fill(id))
        return;
    // m_propertySheetOpen is true only while the modal sheet is running.
    m_propertySheetOpen = true;
    sheet.DoModal();
    m_propertySheetOpen = false;
}
