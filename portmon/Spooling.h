// Spooling one document of a port to a file of its own in the spool directory, and handing it
// to the submission at the end of the document.
#pragma once

#include "MonitorText.h"
#include "PortRecord.h"

// Fails, with a message naming the registry store and what of it failed, when no spool folder
// is configured: a spool file is made only in the configured folder.
BOOL StartDocPortT(PortRecord* record, const TCHAR* printerName, DWORD jobId, DWORD level,
                   BYTE* docInfo);
BOOL WritePortT(PortRecord* record, const BYTE* bytes, DWORD count, DWORD* written);
BOOL ReadPortT(PortRecord* record, BYTE* buffer, DWORD size, DWORD* read);
// Sends the closed spool file (SubmitJob) unless the spooler cancelled the job meanwhile (the
// spool file then goes, TRUE). TRUE when the job went to the server or daemon (its status then
// holds JOB_PRINTED and their answer), or the user cancelled it in a dialog (the spooler's job
// is cancelled, the spool file deleted). Otherwise FALSE with the last error, and the job's
// status (SetJob level 1) says why on its first line; when the spool file is kept for another
// try, the job stays in the spooler and a second line holds SPOOL_FILE_KEPT and the file's
// path. A job the server or daemon refused after a person was shown why is cancelled and its
// spool file deleted.
BOOL EndDocPortT(PortRecord* record);
BOOL ClosePortT(PortRecord* record);

// The starts of the job status lines by which the spooler learns where a job stands, so that
// it can say what became of a job it stops at any moment: the spool file a started document
// goes to; "host:port" of the server or daemon, once the job is being sent there; their answer
// when they took it; the spool file kept for another try.
extern const char* const SPOOL_FILE;
extern const char* const SENDING_TO;
extern const char* const JOB_PRINTED;
extern const char* const SPOOL_FILE_KEPT;

// Sets the job's status to its spool file and SENDING_TO host:port, before the first byte of
// the job goes there.
void noteJobSending(PortRecord* record, const std::string& host, const std::string& port);

// Creates a spool file in directory that no other document has: the current time in seconds
// as lower-case hexadecimal and ".SPL", with "_1", "_2" ... before ".SPL" when that name is
// taken. The file is created exclusively, never truncating another one. Null when none can be
// created (errno tells why; ENOENT for an empty directory); path holds the name of the file
// made.
std::FILE* createSpoolFile(const std::string& directory, std::string& path);
