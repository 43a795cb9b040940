// The open-file dialog: default extension, initial file name (its folder is where the dialog
// opens), filter "Text (*.txt)|*.txt|All Files (*.*)|*.*||" and OFN_ flags. With
// OFN_FILEMUSTEXIST a name that is not an existing file (or is a folder) is refused and the
// dialog stays. DoModal returns IDOK with the chosen path in GetPathName(), or IDCANCEL.
// Scripts and the log know it as "file".
#pragma once

#include "CWnd.h"

#include <string>

class CFileDialog
{
public:
    CFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr,
                const char* fileName = nullptr, DWORD flags = OFN_HIDEREADONLY,
                const char* filter = nullptr, CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;

    virtual INT_PTR DoModal();
    std::string GetPathName() const { return m_path; }

    // Whether path passes the dialog's checks (used by the dialog and by scripts).
    bool acceptable(const std::string& path) const;

    DWORD m_flags;

private:
    bool m_open;
    std::string m_defaultExt;
    std::string m_fileName;
    std::string m_filter;
    CWnd* m_parent;
    std::string m_path;
};
