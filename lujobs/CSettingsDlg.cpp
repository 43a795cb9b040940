/*
 * Binds the settings sheet's four pages to the process's one settings record and checks what the
 * user types. Each page's DoDataExchange moves its controls to and from the record, with the port
 * checked as a whole number in range. OK validates the active page and every built page, leaving
 * the sheet open when one fails. It then only reports that preferences cannot be written, so
 * accepted values live in memory alone.
 */
#include "CSettingsDlg.h"

#include "CLujobsView.h"
#include "DeskResources.h"
#include "JobListSettings.h"
#include "MessageBox.h"

#include <cstdlib>

namespace
{

// A whole number from min to max, as the platform's data exchange checks it.
void exchangeNumber(CDataExchange* dx, int id, int& value, int min, int max)
{
    // The number is exchanged as text so that a non-numeric entry can be caught and explained
    // rather than rejected silently.
    std::string text = std::to_string(value);
    DDX_Text(dx, id, text);
    if (!dx->m_bSaveAndValidate)
        return;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // The whole text must be digits in range: "12ab" fails on *end, and "80" for a port fails the
    // 1025 minimum with "Please enter an integer between 1025 and 32767.".
    if (text.empty() || *end != '\0' || number < min || number > max) {
        const std::string message = "Please enter an integer between " + std::to_string(min) +
                                    " and " + std::to_string(max) + ".";
        AfxMessageBox(message.c_str(), MB_OK | MB_ICONEXCLAMATION);
        // Fail stops the exchange; value keeps its old number.
        dx->Fail();
        return;
    }
    value = static_cast<int>(number);
}

} // namespace

void CSettingsConnection::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 21001, m_settings.host);
    exchangeNumber(dx, 21002, m_settings.port, 1025, 32767);
}

void CSettingsServer::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 21006, m_settings.server);
}

void CSettingsJobs::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, 21004, m_settings.showAllUsers);
    DDX_Check(dx, 21007, m_settings.suppressJobProperties);
}

void CSettingsNotification::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, 21005, m_settings.requestNotification);
    DDX_Check(dx, 21011, m_settings.useIpAddress);
    DDX_Text(dx, 21012, m_settings.emailAddress);
    // Run on every exchange so the address field's enabled state matches the check box as soon as
    // values are loaded.
    EnableAddress();
}

BOOL CSettingsNotification::OnCommand(UINT id, UINT code)
{
    if (id == 21011 && code == BN_CLICKED) {
        EnableAddress();
        return TRUE;
    }
    return CPropertyPage::OnCommand(id, code);
}

void CSettingsNotification::EnableAddress()
{
    if (CWnd* address = GetDlgItem(21012))
        address->EnableWindow(IsDlgButtonChecked(21011) ? FALSE : TRUE);
}

CSettingsDlg::CSettingsDlg()
    : CPropertySheet(AfxLoadString(25003).c_str()), m_connection(Settings()),
      m_server(Settings()), m_jobs(Settings()), m_notification(Settings())
{
    // Reload runs after the pages are bound, by reference, to the same record; it resets host and
    // port from the command line, so earlier edits to them are replaced each time the sheet opens.
    Settings().Reload();
    // PSH_NOAPPLYNOW leaves OK as the only way to submit the pages.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_connection);
    AddPage(&m_server);
    AddPage(&m_jobs);
    AddPage(&m_notification);
}

BOOL CSettingsDlg::OnCommand(UINT id, UINT code)
{
    if (id != IDOK)
        return CPropertySheet::OnCommand(id, code);
    // Every built page's values go into the record (its checks apply) ...
    CPropertyPage* active = GetActivePage();
    if (active && !active->OnKillActive())
        return TRUE;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = GetPage(i);
        // Pages never shown have no controls and are skipped; any failed page returns TRUE and
        // keeps the sheet open.
        if (page != active && !page->controlIds().empty() && !page->UpdateData(TRUE))
            return TRUE;
    }
    // ... but there is nowhere to store them.
    AfxMessageBox("Can not write preferences. Check permissions", MB_OK | MB_ICONSTOP);
    // The base handler is not run for OK.
    return TRUE;
}

void CLujobsView::OnSettings()
{
    CSettingsDlg sheet;
    sheet.DoModal();
}
