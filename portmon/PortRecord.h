// The record behind a spooler's port handle, from OpenPort to ClosePort. The port name, the
// spare slot and the spool directory stay for the life of the port; the other fields belong
// to one document, from StartDocPort to EndDocPort.
#pragma once

#include "MonitorText.h"

#include <cstdio>
#include <memory>
#include <string>

struct PortRecord {
    std::unique_ptr<TString> portName;
    std::unique_ptr<TString> spare;
    std::unique_ptr<std::string> spoolFilePath;
    std::unique_ptr<std::string> spoolDirectory;
    std::FILE* spoolFile = nullptr; // null: no open spool file
    DWORD jobId = 0;
    std::unique_ptr<TString> documentName;
    std::unique_ptr<TString> printerName;
    HANDLE printer = nullptr;
    std::unique_ptr<TString> jobOwner;
    bool writeFailed = false; // a write of this document failed: the spool file is not whole
    DWORD writeError = 0;     // the error of that write (ERROR_DISK_FULL ...)
};

// Closes the spool file and the printer when open and releases the per-document fields; with
// keepPort false also the port's own fields and the record itself.
void FreePortRecord(PortRecord* record, bool keepPort);
