// The plug-in entry points of luzeph, for an outside print host that loads the library by name
// and calls them under these plain names: EnumPrinters lists a server's printers into the
// host's records, PrintJob submits one file as a print, fax or e-mail job, DummyFunction warns
// when the local notification port is taken. Text from the host is wide (UTF-16).
//
// x86-64 Linux has one calling convention, so the caller-cleans and callee-cleans conventions
// of these functions are both that one here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "WinTypes.h"

// One printer of EnumPrinters: a little-endian layout of 324 bytes that the host owns; the
// records of an array follow one another with no gap. Text fields end with a zero.
struct PrinterRecord {
    WCHAR name[32];
    WCHAR location[64];
    WCHAR description[64];
    std::int32_t state; // 2 e-mail destination, 1 fax, 0 anything else
};
static_assert(sizeof(PrinterRecord) == 324, "the host's record is 324 bytes");
static_assert(offsetof(PrinterRecord, name) == 0);
static_assert(offsetof(PrinterRecord, location) == 64);
static_assert(offsetof(PrinterRecord, description) == 192);
static_assert(offsetof(PrinterRecord, state) == 320);
static_assert(alignof(PrinterRecord) == 4, "an array of records has no gap between them");

// The job record of PrintJob: an array of words, three of which point to zero-terminated wide
// strings. Since words hold pointers, on this 64-bit platform each word is pointer-sized
// (8 bytes): the file lies at byte 16, the title at 48 and the user name at 72.
using JobRecordWord = std::uintptr_t;
enum JobRecordWords { JOB_FILE_WORD = 2, JOB_TITLE_WORD = 6, JOB_USER_WORD = 9 };
static_assert(sizeof(JobRecordWord) == sizeof(void*));

// PrintJob's modes; any other value prints.
enum PrintJobMode { PRINT_JOB_FAX = 1, PRINT_JOB_EMAIL = 2 };

extern "C" {

// Lists the printers of server host:port into *records. In: *count records fit. Returns 0 with
// *count filled and *needed 0; -1 with *needed the printers found and *count 0 when they do not
// fit (nothing is written); else the find's result with both 0 when none was found. A null
// count, needed or record array pointer is refused with ERROR_INVALID_PARAMETER (87) before
// anything is sent; a negative count holds no record.
int EnumPrinters(const WCHAR* const* host, const WCHAR* const* port, PrinterRecord* const* records,
                 int* count, int* needed);

// Submits the file of the job record to printer on host:port; a fax or an e-mail first asks for
// its destination. The file is deleted once the server has it, after a person saw the server
// refuse it, or after a person cancelled the dialog; otherwise (no connection, a box or dialog
// nobody could see) it stays. Always 1 with *out 0: the user learns the outcome in message
// boxes, the host through the thread's last error: ERROR_SUCCESS when the server took the job,
// ERROR_BAD_NET_RESP when it refused it, ERROR_BAD_NETPATH when it was not reached,
// ERROR_BAD_NET_NAME without host, port or printer, ERROR_INVALID_PARAMETER without a file,
// ERROR_CANCELLED for a cancelled dialog, ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION for one
// nobody could see. Null strings read as empty ones.
int PrintJob(const WCHAR* const* host, const WCHAR* const* port, const WCHAR* const* printer,
             int mode, const JobRecordWord* record, int* out);

// 1 after telling the user that port 25 is in use, else 0. The arguments are not used.
int DummyFunction(int, int, int);
}
