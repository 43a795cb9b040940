// The road of a spooled document to a plain line-printer daemon (every port whose server type
// is neither "Lumaset Manager" nor "Lumaset Web"): one job, one data file, one control file.
#pragma once

#include <string>

struct LinePrinterJob {
    std::string serverType;   // the port's "Server"
    std::string host;         // the port's "Host"
    std::string port;         // the port's "Port", decimal
    std::string printer;      // the port's "Printer": the daemon's queue
    std::string owner;        // the job owner, 8-bit
    std::string documentName; // the document name, 8-bit (OEM code page)
    std::string spoolPath;    // the closed spool file
};

// Sends the spool file; every failure is shown once (submission style). True when the daemon
// took the job. The spool file is left for the caller to delete.
bool sendToLinePrinter(const LinePrinterJob& job);
