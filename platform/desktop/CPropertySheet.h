// Property sheets: pages in the order added, one tab each, with OK, Cancel, Help (when
// PSH_HASHELP is in m_psh.dwFlags) and Apply (unless PSH_NOAPPLYNOW) below them as controls
// IDOK, IDCANCEL, IDHELP and 0x3021 of the sheet. A page's controls are built, and its
// OnInitDialog runs, when it first becomes active. Leaving a page (another tab, or OK) asks
// its OnKillActive first: FALSE keeps the user on the page. OK then calls every built page's
// OnOK and ends the sheet with IDOK; Cancel calls their OnCancel and ends with IDCANCEL. The
// Help button calls the sheet's OnHelp. DoModal returns -1, as CDialog's does, when a page
// cannot be built or no person can see the sheet (no Cancel hooks run then).
#pragma once

#include "CDialog.h"

#include <string>
#include <vector>

#define ID_APPLY_NOW 0x3021

struct PROPSHEETHEADER {
    DWORD dwFlags = 0;
};

struct PROPSHEETPAGE {
    DWORD dwFlags = 0;
};

class CPropertySheet;

class CPropertyPage : public CDialog
{
public:
    explicit CPropertyPage(UINT templateId);

    virtual BOOL OnSetActive();  // base: TRUE
    virtual BOOL OnKillActive(); // base: UpdateData(TRUE)
    void OnOK() override;        // base: nothing (the sheet ends itself)
    void OnCancel() override;    // base: nothing

    CPropertySheet* sheet() const { return m_sheet; }

    PROPSHEETPAGE m_psp;

private:
    friend class CPropertySheet;
    CPropertySheet* m_sheet = nullptr;
    QWidget* m_area = nullptr;
};

class CPropertySheet : public CWnd
{
public:
    explicit CPropertySheet(const char* caption, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(const WCHAR* caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    // base: builds the first page to show (its OnInitDialog runs).
    virtual BOOL OnInitDialog();
    // OK, Cancel and Help; TRUE when handled.
    virtual BOOL OnCommand(UINT id, UINT code);
    virtual void OnHelp();

    // The sheet's own buttons (IDOK, IDCANCEL, IDHELP, ID_APPLY_NOW).
    CWnd* GetDlgItem(int id) const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    // Switches pages as a user's tab click does (the leave check may refuse).
    BOOL SetActivePage(int index);
    const std::string& caption() const { return m_caption; }

    PROPSHEETHEADER m_psh;

private:
    friend class SheetHost;
    bool activate(int index);
    void endWith(int result);

    std::string m_caption;
    CWnd* m_pParentWnd;
    std::vector<CPropertyPage*> m_pages;
    std::map<int, std::unique_ptr<CWnd>> m_buttons;
    int m_active = -1;
    UINT m_firstPage;
    bool m_ended = false;
    int m_result = IDCANCEL;
};
