// Stands in for the client calls of the Windows print spooler that a port monitor makes, over
// a small job table of this process: the spooler program enters each job it prints
// (SpoolerAddJob), the monitor opens the job's printer, reads the job and cancels it, and the
// spooler program sees the job gone. A printer exists while the table holds a job for it.
// The W forms carry 16-bit text, the A forms 8-bit text; the table keeps UTF-8 (CodePage.h).
#pragma once

#include "LastError.h"
#include "WinTypes.h"

#include <string>

#define ERROR_INVALID_PRINTER_NAME 1801L

#define JOB_CONTROL_CANCEL 3u
#define JOB_CONTROL_DELETE 5u
#define JOB_STATUS_PRINTING 0x00000010u

// Job information, level 1 and 2, in the 16-bit and the 8-bit form. The strings lie in the
// caller's buffer behind the record.
template <class C> struct JobInfo1 {
    DWORD JobId;
    C* pPrinterName;
    C* pMachineName;
    C* pUserName;
    C* pDocument;
    C* pDatatype;
    C* pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
};
template <class C> struct JobInfo2 {
    DWORD JobId;
    C* pPrinterName;
    C* pMachineName;
    C* pUserName;
    C* pDocument;
    C* pNotifyName;
    C* pDatatype;
    C* pPrintProcessor;
    C* pParameters;
    C* pDriverName;
    C* pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD TotalPages;
    DWORD Size;
    DWORD PagesPrinted;
};
using JOB_INFO_1W = JobInfo1<WCHAR>;
using JOB_INFO_1A = JobInfo1<char>;
using JOB_INFO_2W = JobInfo2<WCHAR>;
using JOB_INFO_2A = JobInfo2<char>;

// defaults is not used. An unknown printer gives ERROR_INVALID_PRINTER_NAME.
BOOL OpenPrinterW(LPWSTR printerName, HANDLE* printer, void* defaults);
BOOL OpenPrinterA(LPSTR printerName, HANDLE* printer, void* defaults);

// Levels 1 and 2. *needed is always set to the bytes the job takes at that level; a buffer
// smaller than that gives FALSE with ERROR_INSUFFICIENT_BUFFER and leaves the buffer alone.
// A job that is not on the printer: ERROR_INVALID_PARAMETER; another level: ERROR_INVALID_LEVEL.
BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);
BOOL GetJobA(HANDLE printer, DWORD jobId, DWORD level, BYTE* buffer, DWORD size, DWORD* needed);

// Level 0 with JOB_CONTROL_CANCEL or JOB_CONTROL_DELETE takes the job out of the table. Level 1
// with command 0 sets the job's status text from the record's pStatus (the other fields are
// not changed): a port monitor says there why a job did not print. Other commands and levels
// give ERROR_NOT_SUPPORTED.
BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, BYTE* info, DWORD command);
BOOL SetJobA(HANDLE printer, DWORD jobId, DWORD level, BYTE* info, DWORD command);

BOOL ClosePrinter(HANDLE printer);

#define ERROR_INVALID_LEVEL 124L

// The spooler program's side of the table: enters a job and answers its id (never 0); tells
// whether a job is still there; takes a job out (cancels it).
DWORD SpoolerAddJob(LPCSTR printerName, LPCSTR userName, LPCSTR documentName,
                    LPCSTR machineName);
BOOL SpoolerHasJob(DWORD jobId);
BOOL SpoolerRemoveJob(DWORD jobId);
// The job's status text (UTF-8) as its monitor last set it, also after the job left the table;
// empty when none was set.
std::string SpoolerJobStatus(DWORD jobId);
