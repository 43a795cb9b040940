/*
 * Shows the fax or e-mail destination dialog modally over a DestinationFields record. The
 * constructor picks the control table and help topic by template id and sizes the record to that
 * table. OnInitDialog fills the controls from the record, and OnOK reads them back, each cut to
 * 511 characters. The record changes only when every required field is filled; an empty required
 * one shows its message and keeps the dialog open.
 */
#include "DestinationDialog.h"

#include "Desktop.h"
#include "Messages.h"
#include "MonitorMain.h"
#include "PortRegistry.h"

#include <iterator>

namespace
{

// A field's control and the message shown when a required one is left empty (0: optional).
struct FieldControl {
    // The dialog control this entry of the record is shown in and read from.
    int control;
    // Message number shown when the field is left empty; 0 lets it stay empty.
    unsigned emptyMessage;
};
const FieldControl FAX_FIELDS[] = {{1022, 333}, {1023, 0}, {1025, 0},
                                   {1026, 0},   {1027, 0}, {1028, 0}};
const FieldControl EMAIL_FIELDS[] = {{1031, 331}, {1032, 332}, {1034, 0}, {1035, 0}};
const size_t FIELD_CHARACTERS = 511;

// text cut to at most count characters, never inside one.
std::string cut(const std::string& text, size_t count)
{
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only UTF-8 lead bytes are counted, so the cut never splits a character: for "héllo" and
        // count 2, the count reaches 2 at 'l' (byte 3), giving "hé".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == count)
            return text.substr(0, i);
    }
    return text;
}

class CDestinationDlg : public CDialog
{
public:
    // Any template id other than FAX_DIALOG takes the e-mail table and topic.
    CDestinationDlg(int templateId, DestinationFields& fields)
        : CDialog(static_cast<UINT>(templateId)), m_fields(fields),
          m_controls(templateId == FAX_DIALOG ? std::begin(FAX_FIELDS) : std::begin(EMAIL_FIELDS)),
          m_count(templateId == FAX_DIALOG ? std::size(FAX_FIELDS) : std::size(EMAIL_FIELDS)),
          m_topic(templateId == FAX_DIALOG ? "luselhlp.chm::/dlg_fax.htm"
                                           : "luselhlp.chm::/dlg_email.htm")
    {
        // resize keeps the entries already there, so a dialog shown again offers what was last
        // entered; it only adds or drops entries to match the table.
        m_fields.field.resize(m_count);
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        for (size_t i = 0; i < m_count; ++i)
            SetDlgItemText(m_controls[i].control, m_fields.field[i].c_str());
        return TRUE;
    }

    // The help button opens the dialog's topic in the help file under the configured installation
    // path; every other command goes to the base dialog.
    BOOL OnCommand(UINT id, UINT code) override
    {
        if (id == IDHELP && code == BN_CLICKED) {
            const std::string file = readConfiguration("InstallPath") + "/" + m_topic;
            HtmlHelp(GetSafeHwnd(), file.c_str(), HH_DISPLAY_TOPIC, 0);
            return TRUE;
        }
        return CDialog::OnCommand(id, code);
    }

    void OnOK() override
    {
        // Values go into a local vector first, so an OK refused for an empty required field leaves
        // the record as it was.
        std::vector<std::string> read(m_count);
        for (size_t i = 0; i < m_count; ++i) {
            read[i] = cut(GetDlgItemTextUtf8(m_controls[i].control), FIELD_CHARACTERS);
            if (read[i].empty() && m_controls[i].emptyMessage != 0) {
                DisplaySubmissionMessage(m_controls[i].emptyMessage);
                return;
            }
        }
        m_fields.field = read;
        EndDialog(IDOK);
    }

private:
    DestinationFields& m_fields;
    const FieldControl* m_controls;
    size_t m_count;
    const char* m_topic;
};

} // namespace

// The resource handle is set before the dialog is built so its template comes from resourceModule.
// Any DoModal result other than IDOK or IDCANCEL counts as not shown.
DestinationAnswer runDestinationDialog(int templateId, DestinationFields& fields)
{
    AfxSetResourceHandle(resourceModule);
    CDestinationDlg dialog(templateId, fields);
    const INT_PTR answer = dialog.DoModal();
    return answer == IDOK       ? DESTINATION_GIVEN
           : answer == IDCANCEL ? DESTINATION_CANCELLED
                                : DESTINATION_NOT_SHOWN;
}
