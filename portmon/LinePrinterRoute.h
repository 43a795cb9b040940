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

// What became of a job sent to a daemon.
enum LinePrinterOutcome {
    // The job did not reach the daemon (no connection, a step refused, closed, answered
    // with garbage or not in time, the spool file unreadable): the last error says why.
    LPD_NOT_TAKEN = 0,
    // The daemon took the job.
    LPD_TAKEN = 1,
    // The daemon took the job and answered with an error text ("Veskor Print Server").
    LPD_TAKEN_WITH_ERROR = 2
};

// Sends the spool file; every failure is shown once (submission style). The spool file is left
// for the caller to delete or keep.
LinePrinterOutcome sendToLinePrinter(const LinePrinterJob& job);
