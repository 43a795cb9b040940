#include "PluginDesktop.h"

#include "DeskResources.h"
#include "MessageBox.h"
#include "PluginShared.h"
#include "xnexport.h"

BOOL DestinationDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    return proc(*this, DESTINATION_INIT, param);
}

void DestinationDialog::OnOK()
{
    proc(*this, DESTINATION_OK, nullptr);
}

void DestinationDialog::OnCancel()
{
    proc(*this, DESTINATION_CANCEL, nullptr);
}

int DestinationDialog::GetDlgItemText(int id, WCHAR* out, int size) const
{
    // Cut to the buffer between characters: half of a pair would reach the server as "?".
    std::u16string text = UiUtf16(GetDlgItemTextUtf8(id).c_str());
    cutWideText(text, static_cast<std::size_t>(size) - 1);
    text.copy(out, text.size());
    out[text.size()] = 0;
    return static_cast<int>(text.size());
}

namespace
{

// The fields in the order the procedures read them on OK; the first ones must not be empty.
struct FieldControl {
    int control;
    UINT emptyMessage; // 0: may be empty
};
const FieldControl FaxFields[] = {{1022, 333}, {1023, 0}, {1025, 0},
                                  {1026, 0},   {1027, 0}, {1028, 0}};
const FieldControl EMailFields[] = {{1031, 331}, {1032, 332}, {1034, 0}, {1035, 0}};

// Reads the fields into the buffer in order; a required one that is empty shows its message,
// keeps the dialog open and answers FALSE.
template <std::size_t N> BOOL readFields(DestinationDialog& dialog, const FieldControl (&fields)[N])
{
    auto* buffer = static_cast<DestinationFields*>(dialog.userData);
    for (std::size_t i = 0; i < N; ++i) {
        const int n = dialog.GetDlgItemText(fields[i].control, buffer->field[i],
                                            DestinationFields::FIELD_SIZE);
        if (n == 0 && fields[i].emptyMessage != 0) {
            ShowResourceMessage(fields[i].emptyMessage, nullptr, nullptr);
            return FALSE;
        }
    }
    dialog.EndDialog(1);
    return TRUE;
}

template <std::size_t N>
BOOL destinationProc(DestinationDialog& dialog, DestinationEvent event, void* param,
                     const FieldControl (&fields)[N], BOOL initAnswer)
{
    switch (event) {
    case DESTINATION_INIT:
        dialog.userData = param;
        return initAnswer;
    case DESTINATION_OK:
        return readFields(dialog, fields);
    case DESTINATION_CANCEL:
        dialog.EndDialog(0);
        return TRUE;
    }
    return FALSE;
}

} // namespace

BOOL FaxDialogProc(DestinationDialog& dialog, DestinationEvent event, void* param)
{
    return destinationProc(dialog, event, param, FaxFields, TRUE);
}

BOOL EMailDialogProc(DestinationDialog& dialog, DestinationEvent event, void* param)
{
    return destinationProc(dialog, event, param, EMailFields, FALSE);
}

int pluginMessageBox(UINT messageId, const std::u16string& text)
{
    return UiMessageBox(nullptr, messageId, UiUtf8(text.c_str()).c_str(),
                        UiUtf8(PluginTitle).c_str(), MB_SETFOREGROUND);
}

int runDestinationDialog(int templateId, DestinationFields& fields)
{
    // The templates are luzeph's own; whoever else shows dialogs in the process keeps theirs.
    const HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(libraryInstance);
    DestinationDialog dialog(templateId, templateId == FAX_DIALOG ? FaxDialogProc : EMailDialogProc,
                             &fields, CWnd::FromHandle(GetForegroundWindow()));
    const INT_PTR result = dialog.DoModal();
    AfxSetResourceHandle(previous);
    return result == 1 ? 1 : result == -1 ? -1 : 0;
}
