// What the plug-in entry points show on the desktop: the message box and the destination dialogs
// of a fax or an e-mail job, over the desktop layer, which starts its own application inside a
// host that has none.
#pragma once

#include <string>

#include "CDialog.h"
#include "WinTypes.h"

// Dialog templates of luzeph's resources.
enum { FAX_DIALOG = 160, EMAIL_DIALOG = 161 };

// What the user typed into a destination dialog: six fields of at most 511 characters each,
// in the order of the dialog's fields (fax: number, subject, recipient's name and company,
// sender's name, call-back number; e-mail: to, from, subject, text).
struct DestinationFields {
    enum { FIELDS = 6, FIELD_SIZE = 512 };
    WCHAR field[FIELDS][FIELD_SIZE] = {};
};

// A destination dialog hands its start, OK and Cancel to its procedure, which finds the
// buffer in the dialog's user data.
class DestinationDialog;
enum DestinationEvent { DESTINATION_INIT, DESTINATION_OK, DESTINATION_CANCEL };
using DestinationProc = BOOL (*)(DestinationDialog& dialog, DestinationEvent event, void* param);

class DestinationDialog : public CDialog
{
public:
    DestinationDialog(UINT templateId, DestinationProc proc, DestinationFields* param,
                      CWnd* owner = nullptr)
        : CDialog(templateId, owner), proc(proc), param(param)
    {
    }
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Copies the text of control id, at most size - 1 characters, into out; its length.
    int GetDlgItemText(int id, WCHAR* out, int size) const;

    // The window's user data.
    void* userData = nullptr;

private:
    DestinationProc proc;
    DestinationFields* param;
};

BOOL FaxDialogProc(DestinationDialog& dialog, DestinationEvent event, void* param);
BOOL EMailDialogProc(DestinationDialog& dialog, DestinationEvent event, void* param);

// Shows text in a box titled "LumaSet" with no owner, brought to the foreground; messageId
// names the box in scripts (0 for a text of no message). The box's answer: 0 when no person
// could see it.
int pluginMessageBox(UINT messageId, const std::u16string& text);

// Runs the fax or e-mail dialog of luzeph's resources modally, owned by the foreground window,
// over fields: 1 when it ended with OK, 0 on Cancel, -1 when it could not be shown to anyone
// (no person's answer).
int runDestinationDialog(int templateId, DestinationFields& fields);
