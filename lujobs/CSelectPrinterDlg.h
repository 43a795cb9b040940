// Printer selection: the search for the server's logical printers and the "Vuzedi Printer"
// dialog that lists them.
#pragma once

#include "CDialog.h"
#include "SimpleStorage.h"

#include <string>

class CLujobsView;
class XnObject;

// Fills printers (emptied first, its printers destroyed) with the logical printers of the
// view's document's binding; the number found. A failure is shown.
int FindPrinters(CLujobsView& view, SimpleStorage<XnObject*>& printers);

class CSelectPrinterDlg : public CDialog
{
public:
    CSelectPrinterDlg();
    ~CSelectPrinterDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(UINT id, UINT code) override;
    BOOL OnNotify(UINT id, int code, NMLISTVIEW* info) override;

    // The printers the dialog lists; it owns them.
    SimpleStorage<XnObject*> m_printers{10, 10};
    std::string m_printerName;
};
