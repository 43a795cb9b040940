// Spooling one document of a port to a file of its own in the spool directory, and handing it
// to the submission at the end of the document.
#pragma once

#include "MonitorText.h"
#include "PortRecord.h"

BOOL StartDocPortT(PortRecord* record, const TCHAR* printerName, DWORD jobId, DWORD level,
                   BYTE* docInfo);
BOOL WritePortT(PortRecord* record, const BYTE* bytes, DWORD count, DWORD* written);
BOOL ReadPortT(PortRecord* record, BYTE* buffer, DWORD size, DWORD* read);
BOOL EndDocPortT(PortRecord* record);
BOOL ClosePortT(PortRecord* record);

// Creates a spool file in directory that no other document has: the current time in seconds
// as lower-case hexadecimal and ".SPL", with "_1", "_2" ... before ".SPL" when that name is
// taken. The file is created exclusively, never truncating another one. Null when none can be
// created (errno tells why); path holds the name of the file made.
std::FILE* createSpoolFile(const std::string& directory, std::string& path);
