/*
 * Runs the monitor's two port dialogs: one asks for a new port's name, the other configures a
 * port's host, TCP port, server type and printer. askPortName checks the typed name with
 * checkNewPortName before the dialog closes. While that dialog runs, a message-filter hook held in
 * file-scope variables turns F1 into a registered help message, and the hook is removed after the
 * dialog ends. The configure dialog loads the port's registry values and can search the server for
 * printers into a sortable list backed by m_rows. It writes the values back only after every field
 * check passes, and it reports errors as submission-style messages.
 */
#include "PortDialogs.h"

#include "CTrace.h"
#include "Desktop.h"
#include "LastError.h"
#include "Messages.h"
#include "MonitorMain.h"
#include "PortEntries.h"
#include "PortRegistry.h"
#include "PrinterSearch.h"
#include "Threads.h"

#include <algorithm>
#include <cctype>
#include <strings.h>
#include <vector>

namespace
{

const char* const BUILD_TEXT = "Feb 12 2003 41b";
const char* const LUMASET_MANAGER = "Lumaset Manager";
const char* const NETWORK_PRINTER = "Network Printer";
const char* const NETWORK_HINT =
    "Enter the name of the network printer queue in the Printer Name field";
const char* const PORT_NAME_TOPIC = "luselhlp.chm::/dlg_port_name.htm";
const char* const CONFIGURE_TOPIC = "luselhlp.chm::/dlg_configure_port.htm";

enum {
    IDC_BUILD = 1000,
    IDC_PRINTERS = 1001,
    IDC_REFRESH = 1002,
    IDC_HOST = 1003,
    IDC_PORT = 1004,
    IDC_SERVER_NAME = 1005,
    IDC_PORT_NAME = 1010,
    IDC_PRINTER = 1016,
    IDC_SERVER_TYPE = 1017,
    IDC_HINT = 1020
};

void showHelp(CWnd& window, const char* topic)
{
    // Help files live under the InstallPath configuration value; the part after "::" names the
    // page inside the compiled help file.
    const std::string file = readConfiguration("InstallPath") + "/" + topic;
    HtmlHelp(window.GetSafeHwnd(), file.c_str(), HH_DISPLAY_TOPIC, 0);
}

// The default port of a server type in the dialog.
const char* defaultPort(const std::string& type)
{
    if (type == LUMASET_MANAGER)
        return "6874";
    if (type == "Lumaset Web")
        return "80";
    // Any other type, Network Printer included, gets 515, the line-printer daemon port.
    return "515";
}

// A TCP port: decimal digits only, within 1 to 65535.
bool validPort(const std::string& port)
{
    // Five digits at most keeps stol in range; the range check then rejects "0" and values such as
    // "70000".
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    const long n = std::stol(port);
    return n >= 1 && n <= 65535;
}

// The port-name dialog's help key: a hook on the dialog's thread turns F1 into the registered
// "Print Manager Help Message", posted to the top-level window. Both are process-wide.
UINT helpMessage = 0;
HHOOK helpHook = nullptr;

// Only F1 pressed inside a dialog's message loop is taken. The help message is posted to the root
// window, so the dialog's WindowProc handles it, and TRUE keeps the key from the dialog. Every
// other message goes down the hook chain.
LRESULT helpKeyHook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        PostMessage(GetAncestor(msg->hwnd, GA_ROOT), helpMessage, 0, 0);
        return TRUE;
    }
    return CallNextHookEx(helpHook, code, wParam, lParam);
}

class CPortNameDlg : public CDialog
{
public:
    CPortNameDlg() : CDialog(101) {}

    std::string m_name;

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Registering the same name returns the same number each time, so every dialog instance
        // agrees on the help message.
        helpMessage = RegisterWindowMessage("Print Manager Help Message");
        helpHook = SetWindowsHookEx(WH_MSGFILTER, helpKeyHook, nullptr, GetCurrentThreadId());
        return TRUE;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The zero check keeps an unregistered help message from matching message 0.
        if (message == helpMessage && helpMessage != 0) {
            showHelp(*this, PORT_NAME_TOPIC);
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

    BOOL OnCommand(UINT id, UINT code) override
    {
        if (id == IDHELP && code == BN_CLICKED) {
            showHelp(*this, PORT_NAME_TOPIC);
            return TRUE;
        }
        return CDialog::OnCommand(id, code);
    }

    void OnOK() override
    {
        const std::string name = GetDlgItemTextUtf8(IDC_PORT_NAME);
        // checkNewPortName returns a message id, or 0 for an accepted name; after a rejection the
        // dialog stays open so the user can retype.
        if (int message = checkNewPortName(name)) {
            DisplayMessage(GetSafeHwnd(), static_cast<unsigned>(message), {name});
            return;
        }
        m_name = name;
        EndDialog(IDOK);
    }
};

class CConfigurePortDlg : public CDialog
{
public:
    explicit CConfigurePortDlg(std::string portName) : CDialog(102), m_portName(std::move(portName))
    {
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        readPortValues(m_portName, m_values);
        SetDlgItemText(IDC_HOST, m_values.host.c_str());
        SetDlgItemText(IDC_PORT, m_values.port.c_str());
        // The server-name field starts at "*", and refresh restores "*" whenever the field is
        // empty.
        SetDlgItemText(IDC_SERVER_NAME, "*");
        SetDlgItemText(IDC_BUILD, BUILD_TEXT);
        CListCtrl* list = printers();
        const int widths[] = {150, 110, 110};
        for (int column = 0; column < 3; ++column) {
            std::string heading;
            // Column headings are strings 321 to 323; a string that fails to load leaves its
            // heading empty.
            loadText(321 + static_cast<unsigned>(column), heading);
            list->InsertColumn(column, heading.c_str(), LVCFMT_LEFT, widths[column]);
        }
        // Pairs each icon id with its image-list index so a row can find its image from its icon.
        for (int icon : {PRINTER_ICON, FAX_ICON, EMAIL_ICON})
            m_images.push_back({icon, list->AddSmallIcon(static_cast<UINT>(icon))});
        auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_SERVER_TYPE));
        // Only Lumaset Manager is offered, selected only when the stored server matches; m_type
        // still takes the stored server, whatever it is.
        types->AddString(LUMASET_MANAGER);
        if (m_values.server == LUMASET_MANAGER)
            types->SetCurSel(0);
        m_type = m_values.server;
        // Only Network Printer disables the list and Refresh; every other type, an empty one
        // included, enables them.
        enableSearch(m_type != NETWORK_PRINTER);
        SetForegroundWindow();
        SetDlgItemText(IDC_PRINTER, m_values.printer.c_str());
        // The first OK therefore searches to confirm the loaded printer when the type supports a
        // search.
        m_verify = true;
        return TRUE;
    }

    BOOL OnCommand(UINT id, UINT code) override
    {
        // m_filling is set while the dialog itself changes fields or the list, so those changes
        // don't set off these handlers, for example emptying the printer after a host edit.
        if (m_filling)
            return TRUE;
        if (id == IDC_SERVER_TYPE && code == CBN_SELCHANGE) {
            typeChosen();
            return TRUE;
        }
        if ((id == IDC_HOST || id == IDC_PORT) && code == EN_CHANGE) {
            // A new host or port makes listed printers stale, so the list and printer field are
            // both cleared.
            clearPrinters();
            return TRUE;
        }
        if (id == IDC_PRINTER && code == EN_CHANGE) {
            selectRow(GetDlgItemTextUtf8(IDC_PRINTER));
            return TRUE;
        }
        if (id == IDC_REFRESH && code == BN_CLICKED) {
            refresh();
            return TRUE;
        }
        if (id == IDHELP && code == BN_CLICKED) {
            showHelp(*this, CONFIGURE_TOPIC);
            return TRUE;
        }
        return CDialog::OnCommand(id, code);
    }

    BOOL OnNotify(UINT id, int code, NMLISTVIEW* info) override
    {
        if (id != IDC_PRINTERS || !info)
            return CDialog::OnNotify(id, code, info);
        CListCtrl* list = printers();
        // Only a row newly selected by the user copies its name into the printer field; m_filling
        // keeps that copy from running back through the printer's EN_CHANGE.
        if (code == LVN_ITEMCHANGED && (info->uNewState & LVIS_SELECTED) &&
            !(info->uOldState & LVIS_SELECTED) && !m_filling) {
            m_filling = true;
            SetDlgItemText(IDC_PRINTER, list->GetItemTextUtf8(info->iItem, 0).c_str());
            m_filling = false;
            return TRUE;
        }
        if (code == LVN_COLUMNCLICK) {
            m_sortColumn = info->iSubItem;
            // Passing the dialog as data lets the static comparator reach m_rows and m_sortColumn;
            // each item's data is its index into m_rows.
            list->SortItems(compareRows, reinterpret_cast<DWORD_PTR>(this));
            return TRUE;
        }
        if (code == LVN_ENDLABELEDIT) {
            if (info->pszText) {
                // A finished label edit renames the row in m_rows; a cancelled edit has a null
                // pszText and keeps the old name.
                m_rows[list->GetItemData(info->iItem)].name = info->pszText;
                info->result = TRUE;
            }
            return TRUE;
        }
        return CDialog::OnNotify(id, code, info);
    }

    void OnOK() override
    {
        const std::string host = GetDlgItemTextUtf8(IDC_HOST);
        const std::string port = GetDlgItemTextUtf8(IDC_PORT);
        const std::string printer = GetDlgItemTextUtf8(IDC_PRINTER);
        // Checks run in order: host, server type, port, port range, then printer. The first
        // failure shows its message and keeps the dialog open.
        if (host.empty())
            return DisplaySubmissionMessage(324);
        if (m_type.empty())
            return DisplaySubmissionMessage(341);
        if (port.empty())
            return DisplaySubmissionMessage(325);
        if (!validPort(port))
            return DisplaySubmissionMessage(340);
        if (printer.empty()) {
            DisplaySubmissionMessage(327);
            SetDlgItemText(IDC_PRINTER, "");
            GetDlgItem(IDC_PRINTER)->EnableWindow(TRUE);
            m_verify = true;
            return;
        }
        // When m_verify is set, the search runs with the typed name, and a name missing from the
        // results keeps the dialog open. For example, OK with "Q1" on a Lumaset Web port searches
        // first and closes only if a row named Q1 appears.
        if (m_verify && hasSearch(m_type)) {
            search(printer);
            if (!selectRow(printer)) {
                DisplaySubmissionText("Printer not found");
                m_verify = true;
                return;
            }
        }
        // The device starts as the stored one and is replaced by the device of the matching row's
        // icon when the printer is listed.
        PortValues values{host, port, printer, m_type, m_values.device};
        const int row = findRow(printer);
        if (row >= 0)
            values.device = deviceOfIcon(m_rows[printers()->GetItemData(row)].icon);
        // A failed registry write names the port in message 316 and leaves the dialog open.
        if (writePortValues(m_portName, values) != ERROR_SUCCESS) {
            DisplaySubmissionMessage(316, m_portName.c_str());
            return;
        }
        EndDialog(IDOK);
    }

private:
    CListCtrl* printers() const { return static_cast<CListCtrl*>(GetDlgItem(IDC_PRINTERS)); }

    // Types without a printer search of their own take the printer as typed.
    static bool hasSearch(const std::string& type)
    {
        return type == LUMASET_MANAGER || type == "Lumaset Web" || type == "Veskor Print Server";
    }

    void enableSearch(bool enable)
    {
        printers()->EnableWindow(enable);
        GetDlgItem(IDC_REFRESH)->EnableWindow(enable);
        SetDlgItemText(IDC_HINT, enable ? "" : NETWORK_HINT);
    }

    void clearList()
    {
        m_filling = true;
        printers()->DeleteAllItems();
        m_rows.clear();
        m_filling = false;
    }

    void clearPrinters()
    {
        clearList();
        m_filling = true;
        SetDlgItemText(IDC_PRINTER, "");
        m_filling = false;
    }

    void typeChosen()
    {
        auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_SERVER_TYPE));
        const int chosen = types->GetCurSel();
        // No selection counts as an empty type.
        const std::string type = chosen == CB_ERR ? "" : types->GetLBTextUtf8(chosen);
        // Choosing the current type again leaves the fields and list untouched.
        if (type == m_type)
            return;
        m_type = type;
        // A searchable type gets its default port only when the field is empty; Network Printer
        // always forces 515 and disables the list.
        if (type != NETWORK_PRINTER) {
            enableSearch(true);
            if (GetDlgItemTextUtf8(IDC_PORT).empty())
                SetDlgItemText(IDC_PORT, defaultPort(type));
        } else {
            enableSearch(false);
            SetDlgItemText(IDC_PORT, "515");
        }
        clearPrinters();
    }

    void refresh()
    {
        const std::string host = GetDlgItemTextUtf8(IDC_HOST);
        const std::string port = GetDlgItemTextUtf8(IDC_PORT);
        // Refresh checks the server type before the host, while OK checks the host first.
        if (m_type.empty())
            return DisplaySubmissionMessage(341);
        if (host.empty())
            return DisplaySubmissionMessage(324);
        if (port.empty())
            return DisplaySubmissionMessage(325);
        if (!validPort(port))
            return DisplaySubmissionMessage(340);
        if (GetDlgItemTextUtf8(IDC_SERVER_NAME).empty())
            SetDlgItemText(IDC_SERVER_NAME, "*");
        const std::string printer = GetDlgItemTextUtf8(IDC_PRINTER);
        // A typed printer turns verification on, so the search receives that name; otherwise it
        // receives an empty one.
        if (!printer.empty())
            m_verify = true;
        // The printer field stays disabled until OK meets an empty printer and enables it again.
        GetDlgItem(IDC_PRINTER)->EnableWindow(FALSE);
        search(m_verify ? printer : "");
        // Emptying the field under m_filling keeps the EN_CHANGE handler from running selectRow.
        m_filling = true;
        SetDlgItemText(IDC_PRINTER, "");
        m_filling = false;
    }

    // Lists the printers that the search finds; a failed search shows its message. The printer
    // field keeps what the user typed (only Refresh empties it afterwards).
    void search(const std::string& printer)
    {
        CWaitCursor wait;
        clearList();
        PrinterSearchRequest request{m_type,
                                     GetDlgItemTextUtf8(IDC_HOST),
                                     GetDlgItemTextUtf8(IDC_PORT),
                                     GetDlgItemTextUtf8(IDC_SERVER_NAME),
                                     printer,
                                     false};
#ifdef UNICODE
        // The NT build asks the search to check the server first; the 8-bit build leaves that off.
        request.checkServerFirst = true;
#endif
        SearchFailure failure;
        if (!searchPrinters(request, m_rows, failure)) {
            // Absent inserts become null pointers, which DisplaySubmissionMessage turns into empty
            // text.
            const auto insert = [&](size_t i) {
                return i < failure.inserts.size() ? failure.inserts[i].c_str() : nullptr;
            };
            DisplaySubmissionMessage(failure.message, insert(0), insert(1), failure.cause);
        }
        CListCtrl* list = printers();
        m_filling = true;
        // Rows are listed even after a failed search. Each item keeps its m_rows index as item
        // data, which stays correct after sorting reorders the list.
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const PrinterRow& row = m_rows[i];
            const int item = list->InsertItem(static_cast<int>(i), row.name.c_str(),
                                              imageOf(row.icon));
            list->SetItemText(item, 1, row.second.c_str());
            list->SetItemText(item, 2, row.third.c_str());
            list->SetItemData(item, i);
        }
        m_filling = false;
        // Every search clears m_verify, whether it succeeded or not.
        m_verify = false;
    }

    int imageOf(int icon) const
    {
        for (const auto& [id, image] : m_images) {
            if (id == icon)
                return image;
        }
        // An icon missing from m_images gives -1.
        return -1;
    }

    int findRow(const std::string& name) const
    {
        CListCtrl* list = printers();
        // The first row whose name equals the text exactly, case included, is returned.
        for (int item = 0; item < list->GetItemCount(); ++item) {
            if (list->GetItemTextUtf8(item, 0) == name)
                return item;
        }
        return -1;
    }

    bool selectRow(const std::string& name)
    {
        const int item = findRow(name);
        if (item < 0)
            return false;
        // Selecting raises LVN_ITEMCHANGED; m_filling keeps OnNotify from writing the name back
        // into the printer field.
        m_filling = true;
        printers()->SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED,
                                 LVIS_SELECTED | LVIS_FOCUSED);
        printers()->EnsureVisible(item, FALSE);
        m_filling = false;
        return true;
    }

    // Rows by the clicked column without regard to case, ties by the first column.
    static int compareRows(LPARAM a, LPARAM b, LPARAM data)
    {
        const auto* dialog = reinterpret_cast<const CConfigurePortDlg*>(data);
        const PrinterRow& ra = dialog->m_rows[static_cast<size_t>(a)];
        const PrinterRow& rb = dialog->m_rows[static_cast<size_t>(b)];
        const auto column = [&](const PrinterRow& r) -> const std::string& {
            return dialog->m_sortColumn == 1   ? r.second
                   : dialog->m_sortColumn == 2 ? r.third
                                               : r.name;
        };
        // Example: sorting by column 1 with values "a" and "A" compares equal, so the rows' names
        // decide the order.
        const int order = strcasecmp(column(ra).c_str(), column(rb).c_str());
        return order != 0 ? order : strcasecmp(ra.name.c_str(), rb.name.c_str());
    }

    std::string m_portName;
    PortValues m_values;
    std::string m_type;
    // Set when the typed printer still has to be confirmed by a search before OK closes; each
    // search clears it.
    bool m_verify = false;
    bool m_filling = false;
    // The column last clicked; 0 sorts by name.
    int m_sortColumn = 0;
    std::vector<PrinterRow> m_rows;
    std::vector<std::pair<int, int>> m_images; // icon id, image index
};

} // namespace

bool askPortName(HWND, std::string& name)
{
    CPortNameDlg dialog;
    const INT_PTR answer = dialog.DoModal();
    // The hook set in OnInitDialog is removed here whatever the answer, so it never outlives the
    // dialog.
    if (helpHook) {
        UnhookWindowsHookEx(helpHook);
        helpHook = nullptr;
    }
    if (answer != IDOK) {
        // -1 from DoModal means the dialog could not be shown and is reported as no interactive
        // window station; any other non-OK answer counts as a cancel.
        SetLastError(answer == -1 ? ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION : ERROR_CANCELLED);
        return false;
    }
    name = dialog.m_name;
    return true;
}

bool configurePort(HWND, const std::string& portName)
{
    CConfigurePortDlg dialog(portName);
    // A cancel still returns true; only a dialog that cannot be shown fails, and OnOK has already
    // written the values when the dialog ends with IDOK.
    if (dialog.DoModal() == -1) {
        SetLastError(ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION);
        return false;
    }
    return true;
}
