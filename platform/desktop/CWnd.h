// Windows and the controls of dialogs. A CWnd stands for a dialog, a property sheet or one
// control of them; the layer makes the control objects when it builds a dialog from its
// template, of the class that fits the control's kind, so
// static_cast<CComboBox*>(GetDlgItem(2037)) is right for a "combo" control.
//
// Texts: char strings are UTF-8, WCHAR strings UTF-16. Call these only on the UI thread, that
// is from a dialog's hooks (OnInitDialog, OnCommand ...); they touch live widgets.
#pragma once

#include "DeskTypes.h"
#include "DialogTemplate.h"

#include <string>

class QWidget;
class CDialog;

using LRESULT = std::intptr_t;

// The window the user works in now (the active one of the layer's); null when there is none.
HWND GetForegroundWindow();

class CWnd
{
public:
    CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    virtual ~CWnd();

    // The handle of this window, and the window of a handle (null when it is not one of ours).
    HWND GetSafeHwnd() const;
    static CWnd* FromHandle(HWND hwnd);

    int GetDlgCtrlID() const { return m_id; }
    ControlKind kind() const { return m_kind; }
    // The dialog or page that holds this control; null for a top window.
    CWnd* GetParent() const { return m_parent; }

    void SetWindowText(const char* text);
    void SetWindowText(const WCHAR* text);
    std::string GetWindowTextUtf8() const;
    std::u16string GetWindowTextUtf16() const;
    // Copies the text into buf, cut at a character boundary to fit size units with the
    // terminator; returns the units copied.
    int GetWindowText(char* buf, int size) const;
    int GetWindowText(WCHAR* buf, int size) const;
    int GetWindowTextLength() const;

    // A message posted to this window (PostMessage, WindowMessages.h); base: 0.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Brings the window's top-level window to the front and activates it.
    BOOL SetForegroundWindow();

    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    void SetFocus();

    // The Qt widget behind the window, for the layer and for desktop programs' view code.
    QWidget* widget() const { return m_widget; }

protected:
    friend class DialogBuilder;
    QWidget* m_widget = nullptr;
    int m_id = 0;
    int m_limit = 0;
    ControlKind m_kind = ControlKind::Static;
    CWnd* m_parent = nullptr;
};

class CStatic : public CWnd
{
};

class CButton : public CWnd
{
public:
    // 1 checked, 0 not (check boxes).
    int GetCheck() const;
    void SetCheck(int check);
};

// Single- and multi-line edits; the template's limit binds typing and paste.
class CEdit : public CWnd
{
public:
    void LimitText(int chars);
    int GetLimitText() const { return m_limit; }
    void SetSel(int start, int end);
    void SetReadOnly(BOOL readOnly = TRUE);
};

// A drop-down list. A selection that code makes sends no CBN_SELCHANGE; a user's does.
class CComboBox : public CWnd
{
public:
    int GetCurSel() const; // CB_ERR without a selection
    int SetCurSel(int index);
    int GetCount() const;
    int AddString(const char* text);
    int AddString(const WCHAR* text);
    std::string GetLBTextUtf8(int index) const;
    void ResetContent();
};
