/*
 * Implements the page that edits an attribute file and two texts. Its fields exchange values with
 * members, and a browse button picks an attribute file. Leaving the page, or leaving the file
 * field, checks that a named attribute file exists as a non-directory. OnCommand routes the browse
 * click and the field's focus loss to these handlers.
 */
#include "CPropMisc.h"

#include "CFileDialog.h"
#include "MessageBox.h"

#include <sys/stat.h>

namespace
{

bool isFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

} // namespace

CPropMisc::CPropMisc() : CPropertyPage(2003)
{
    m_psp.dwFlags |= PSP_HASHELP;
}

void CPropMisc::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 2024, m_attributeFile);
    DDX_Text(dx, 2025, m_attributeText);
    DDX_Text(dx, 2026, m_miscText);
}

void CPropMisc::OnBrowse()
{
    std::string start = installPath() + "/att/.";
    CFileDialog dialog(TRUE, "att", start.c_str(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       "Vuzedi Attribute Files (*.att)|*.att|All Files (*.*)|*.*||", this);
    if (dialog.DoModal() != IDOK)
        return;
    // A path the record's field cannot hold is not taken: it would be stored cut.
    JobString path = jobText(dialog.GetPathName());
    // The field's capacity counts the terminating NUL, so a path of exactly that many characters
    // is refused as well.
    if (path.size() >= sizeof(job_tag::attributeFile) / sizeof(JobChar)) {
        const std::string text = "The path " + dialog.GetPathName() + " is too long!";
        AfxMessageBox(text.c_str(), MB_ICONSTOP);
        return;
    }
    SetDlgItemText(2024, path.c_str());
}

BOOL CPropMisc::OnKillActive()
{
    // The message box below takes the focus from the field, which asks for this check again.
    if (m_checking)
        return FALSE;
    UpdateData(TRUE);
    if (m_attributeFile.empty())
        return TRUE;
    std::string path = utf8Text(m_attributeFile);
    if (isFile(path))
        return TRUE;
    m_checking = true;
    const std::string form = "The file %1 does not exist!";
    size_t insert = form.find("%1");
    std::string text = form.substr(0, insert) + path + form.substr(insert + 2);
    AfxMessageBox(text.c_str(), MB_ICONSTOP);
    // The bad name is cleared in both the member and the field, and focus returns to the field;
    // returning FALSE keeps the page active, and the now empty field passes the next check.
    m_attributeFile.clear();
    SetDlgItemText(2024, "");
    GotoDlgCtrl(GetDlgItem(2024));
    m_checking = false;
    return FALSE;
}

BOOL CPropMisc::OnCommand(UINT id, UINT code)
{
    if (id == 2022 && code == BN_CLICKED) {
        OnBrowse();
        return TRUE;
    }
    if (id == 2024 && code == EN_KILLFOCUS) {
        OnKillActive();
        return TRUE;
    }
    return CPropertyPage::OnCommand(id, code);
}
