// The printer search behind the configuration dialog's list: the printers of a "Lumaset
// Manager" server found through the object model, or the queues a "Veskor Print Server"
// reports. Each row is four texts (name, second and third column, device type) and the icon
// that the device type gives.
#pragma once

#include <string>
#include <vector>

// Icons of the rows, and the "Device" value each stands for.
enum PrinterIcon { PRINTER_ICON = 130, FAX_ICON = 162, EMAIL_ICON = 163 };

struct PrinterRow {
    std::string name;
    std::string second;
    std::string third;
    std::string deviceType;
    int icon = PRINTER_ICON;
};

struct PrinterSearchRequest {
    std::string serverType;
    std::string host;
    std::string port;
    std::string bindingName; // "*" for every server
    std::string printer;     // the printer to verify; empty: list every printer
    bool checkServerFirst = false; // the Windows NT build asks whether the server answers
};

// The message a failed search shows (submission style), with its inserts and the cause that
// follows it (a wait that ran out, said in words), if any.
struct SearchFailure {
    unsigned message = 0;
    std::vector<std::string> inserts;
    std::string cause;
};

// The rows found; false with the failure's message when the search could not run.
bool searchPrinters(const PrinterSearchRequest& request, std::vector<PrinterRow>& rows,
                    SearchFailure& failure);

PrinterIcon iconOfDeviceType(const std::string& deviceType);
// "fax", "email" or "printer".
const char* deviceOfIcon(int icon);
