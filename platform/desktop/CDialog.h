// A modal dialog built from a numbered template of the current resource module (see
// AfxSetResourceHandle). DoModal builds the window, calls OnInitDialog, runs until a hook
// calls EndDialog and returns that id. Clicks, edit changes and user selections arrive at
// OnCommand(id, code): BN_CLICKED, EN_CHANGE (also when code sets an edit's text),
// EN_SETFOCUS / EN_KILLFOCUS, CBN_SELCHANGE (only on a user's choice); the base handles IDOK
// (OnOK) and IDCANCEL (OnCancel, also Escape and the window's close button). List views
// notify OnNotify (CListCtrl.h). DoModal may be called from any thread; the dialog runs on
// the UI thread while the caller waits. DoModal returns -1 when the dialog could not be
// shown to anyone: its template is missing or broken, or no person can see it (offscreen or
// no display, and no script answer for it; then it ends without its Cancel hooks). -1 is never
// a person's Cancel: a caller keeps what the user did not see go.
#pragma once

#include "CWnd.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct NMLISTVIEW;

class CDialog;

// Data exchange between a dialog's members and its controls: towards the controls
// (m_bSaveAndValidate FALSE) or towards the members (TRUE).
class CDataExchange
{
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
    {
    }
    // Ends the exchange as failed (UpdateData then returns FALSE).
    void Fail() { m_failed = true; }
    bool failed() const { return m_failed; }

    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;

private:
    bool m_failed = false;
};

void DDX_Text(CDataExchange* dx, int id, std::string& value);
void DDX_Text(CDataExchange* dx, int id, std::u16string& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);

class CDialog : public CWnd
{
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    void EndDialog(int result);

    virtual BOOL OnInitDialog(); // base: UpdateData(FALSE), TRUE
    virtual void OnOK();         // base: UpdateData(TRUE), then EndDialog(IDOK)
    virtual void OnCancel();     // base: EndDialog(IDCANCEL)
    virtual void DoDataExchange(CDataExchange* dx);
    // A command from control id; TRUE when handled.
    virtual BOOL OnCommand(UINT id, UINT code);
    // A list view's notification; TRUE when handled.
    virtual BOOL OnNotify(UINT id, int code, NMLISTVIEW* info);

    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // A control of this dialog; null when the template has no such id or the dialog is not up.
    CWnd* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const char* text);
    void SetDlgItemText(int id, const WCHAR* text);
    std::string GetDlgItemTextUtf8(int id) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    // Puts the focus on a control (as a user tabbing there would).
    void GotoDlgCtrl(CWnd* control);

    UINT templateId() const { return m_templateId; }
    // The ids of the controls that exist, in template order.
    std::vector<int> controlIds() const;

protected:
    friend class DialogBuilder;
    friend class CPropertySheet;
    // Builds this dialog's controls from its template into container (the window itself or a
    // sheet's page area); false with a log line when the template is missing or malformed.
    bool buildControls(QWidget* container);
    void destroyControls();
    // Calls OnCommand unless the layer is filling in controls for data exchange.
    void dispatchCommand(UINT id, UINT code);

    UINT m_templateId;
    CWnd* m_pParentWnd;
    DialogTemplate m_template;
    std::map<int, std::unique_ptr<CWnd>> m_controls;
    std::vector<std::unique_ptr<CWnd>> m_statics;
    bool m_ended = false;
    int m_result = IDCANCEL;
};
