#include "Spooling.h"

#include "CTrace.h"
#include "Identity.h"
#include "LastError.h"
#include "Messages.h"
#include "PortMonitor.h"
#include "PortRegistry.h"
#include "Registry.h"
#include "SizedBuffer.h"
#include "Spooler.h"
#include "Submission.h"
#include "TempFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace
{

const char* const GROUP = "LUMN";
const DWORD NAME_CHARACTERS = 512;
const int MOST_SUFFIXES = 10000;

// The spooler's calls in the form of the build's characters.
[[maybe_unused]] BOOL openPrinter(WCHAR* name, HANDLE* printer)
{
    return OpenPrinterW(name, printer, nullptr);
}
[[maybe_unused]] BOOL openPrinter(char* name, HANDLE* printer)
{
    return OpenPrinterA(name, printer, nullptr);
}
[[maybe_unused]] BOOL getJob(HANDLE printer, DWORD id, DWORD level, BYTE* buf, DWORD size,
                             DWORD* needed, WCHAR)
{
    return GetJobW(printer, id, level, buf, size, needed);
}
[[maybe_unused]] BOOL getJob(HANDLE printer, DWORD id, DWORD level, BYTE* buf, DWORD size,
                             DWORD* needed, char)
{
    return GetJobA(printer, id, level, buf, size, needed);
}
[[maybe_unused]] BOOL cancelJob(HANDLE printer, DWORD id, WCHAR)
{
    return SetJobW(printer, id, 0, nullptr, JOB_CONTROL_CANCEL);
}
[[maybe_unused]] BOOL cancelJob(HANDLE printer, DWORD id, char)
{
    return SetJobA(printer, id, 0, nullptr, JOB_CONTROL_CANCEL);
}
// Sets the job's status text (level 1, only pStatus given).
BOOL setJobStatus(HANDLE printer, DWORD id, const std::string& status)
{
    TString text = CharToTCHAR(status.c_str());
    JobInfo1<TCHAR> info{};
    info.JobId = id;
    info.pStatus = text.data();
#ifdef UNICODE
    return SetJobW(printer, id, 1, reinterpret_cast<BYTE*>(&info), 0);
#else
    return SetJobA(printer, id, 1, reinterpret_cast<BYTE*>(&info), 0);
#endif
}

// Whether the spooler still has the job: a job cancelled meanwhile (the spooler's user, or a
// spooler that could not read the document) is no longer there.
bool jobCancelled(PortRecord* record)
{
    DWORD needed = 0;
    if (getJob(record->printer, record->jobId, 1, nullptr, 0, &needed, TCHAR()))
        return false;
    return GetLastError() == ERROR_INVALID_PARAMETER;
}

// The spool folder of the record, read again when it was empty at OpenPort; false, with the
// user told which store and what of it failed, when there is none.
bool spoolFolder(PortRecord* record, std::string& folder)
{
    folder = record->spoolDirectory ? *record->spoolDirectory : "";
    if (!folder.empty())
        return true;
    const LONG rc = readConfiguration("SpoolDir", folder);
    if (rc == ERROR_SUCCESS && !folder.empty()) {
        record->spoolDirectory = std::make_unique<std::string>(folder);
        return true;
    }
    std::string why;
    const std::string problem = RegLastStoreProblem();
    if (rc == ERROR_MORE_DATA)
        why = "its value \"SpoolDir\" is too long: a spool folder's path takes at most " +
              std::to_string(CONFIGURATION_VALUE_BYTES - 1) + " bytes";
    else if (rc == ERROR_BADDB || (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND))
        why = problem.empty() ? SystemErrorText(static_cast<DWORD>(rc)) : problem;
    else if (rc == ERROR_FILE_NOT_FOUND && !problem.empty())
        why = problem;
    else if (rc == ERROR_FILE_NOT_FOUND)
        why = "it has no value \"SpoolDir\" under HKEY_LOCAL_MACHINE\\" +
              std::string(CONFIGURATION_KEY);
    else
        why = "its value \"SpoolDir\" is empty";
    DisplaySubmissionText("No document can be spooled: the spool folder is not set. The registry "
                          "store " +
                          RegStorePath() + ": " + why + ".");
    SetLastError(rc == ERROR_BADDB ? ERROR_BADDB : ERROR_PATH_NOT_FOUND);
    return false;
}

// The spooler's status of a job that did not print: the reason, and the spool file when it is
// kept for another try.
std::string jobStatus(const std::string& reason, const std::string& keptFile)
{
    std::string status = reason;
    if (!keptFile.empty())
        status += std::string("\n") + SPOOL_FILE_KEPT + keptFile;
    return status;
}

// The user name of the job, asked at the level the document information came with (1 when it
// came at level 1), into a buffer of the size the spooler says it needs. False with the last
// error set.
bool queryJobOwner(PortRecord* record, DWORD level, TString& owner)
{
    const DWORD jobLevel = level == 1 ? 1 : level;
    SizedBuffer buffer;
    if (!buffer.fill([&](BYTE* bytes, DWORD size, DWORD* needed) {
            return getJob(record->printer, record->jobId, jobLevel, bytes, size, needed, TCHAR());
        }))
        return false;
    BYTE* bytes = buffer.bytes();
    const TCHAR* user = nullptr;
    if (bytes && jobLevel == 1)
        user = reinterpret_cast<JobInfo1<TCHAR>*>(bytes)->pUserName;
    else if (bytes && jobLevel == 2)
        user = reinterpret_cast<JobInfo2<TCHAR>*>(bytes)->pUserName;
    if (!user || !*user) {
        SetLastError(ERROR_INVALID_PARAMETER); // a job without its user's name
        return false;
    }
    owner = user;
    return true;
}

// Asks for the Windows user name as the spooler's monitor does; the name is not kept.
void askUserName()
{
    char name[NAME_CHARACTERS] = {};
    DWORD size = sizeof name;
    if (GetUserNameA(name, &size))
        return;
    char insert[64];
    std::snprintf(insert, sizeof insert, "Error code = %lu.",
                  static_cast<unsigned long>(GetLastError()));
    DisplaySubmissionMessage(309, insert);
    size = sizeof name;
    GetComputerNameA(name, &size);
}

// The answer of an entry point called without its port's record.
BOOL noRecord()
{
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

} // namespace

const char* const SPOOL_FILE = "Spool file: ";
const char* const SENDING_TO = "Sending to: ";
const char* const JOB_PRINTED = "Printed: ";
const char* const SPOOL_FILE_KEPT = "Spool file kept: ";

void noteJobSending(PortRecord* record, const std::string& host, const std::string& port)
{
    if (record && record->printer && record->spoolFilePath)
        setJobStatus(record->printer, record->jobId,
                     SPOOL_FILE + *record->spoolFilePath + "\n" + SENDING_TO + host + ":" + port);
}

std::FILE* createSpoolFile(const std::string& directory, std::string& path)
{
    // Never beside the process or in the root folder: only the configured folder holds spool
    // files.
    if (directory.empty()) {
        path.clear();
        errno = ENOENT;
        return nullptr;
    }
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%lx", static_cast<unsigned long>(std::time(nullptr)));
    for (int suffix = 0; suffix < MOST_SUFFIXES; ++suffix) {
        path = directory + "/" + stamp;
        if (suffix > 0)
            path += "_" + std::to_string(suffix);
        path += ".SPL";
        if (std::FILE* file = CreateOwnerOnlyFile(path)) {
            // Each WritePort goes to the file as one write, not through the stream's buffer.
            std::setvbuf(file, nullptr, _IONBF, 0);
            return file;
        }
        if (errno != EEXIST)
            return nullptr;
    }
    errno = EEXIST;
    return nullptr;
}

BOOL StartDocPortT(PortRecord* record, const TCHAR* printerName, DWORD jobId, DWORD level,
                   BYTE* docInfo)
{
    CTrace trace("StartDocPort", GROUP);
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", "StartDocPort");
    if (!record)
        return noRecord();
    record->printerName = std::make_unique<TString>(printerName ? printerName : TString());
    if (!openPrinter(record->printerName->data(), &record->printer)) {
        FreePortRecord(record, true);
        return FALSE;
    }
    record->jobId = jobId;
    const auto* document = reinterpret_cast<const DocInfo1<TCHAR>*>(docInfo);
    record->documentName = std::make_unique<TString>(
        document && document->pDocName ? document->pDocName : TString());

    askUserName();

    TString owner;
    if (!queryJobOwner(record, level, owner)) {
        if (trace.logs(CTrace::LOG_COMMENTS))
            trace.writeComment("The job or its user name cannot be read.");
        FreePortRecord(record, true);
        return FALSE;
    }
    record->jobOwner = std::make_unique<TString>(owner);

    std::string folder;
    startSubmissionReport();
    if (!spoolFolder(record, folder)) {
        const DWORD error = GetLastError();
        setJobStatus(record->printer, record->jobId, submissionReport().text);
        FreePortRecord(record, true);
        SetLastError(error);
        return FALSE;
    }
    std::string path;
    record->spoolFile = createSpoolFile(folder, path);
    if (!record->spoolFile) {
        const int cause = errno;
        const DWORD error = ErrorFromErrno(cause);
        trace.writeError(("The spool file cannot be created: " + path).c_str());
        setJobStatus(record->printer, record->jobId,
                     "No spool file can be made in " + folder + ": " + std::strerror(cause) + ".");
        FreePortRecord(record, true);
        SetLastError(error);
        return FALSE;
    }
    record->spoolFilePath = std::make_unique<std::string>(path);
    setJobStatus(record->printer, record->jobId, SPOOL_FILE + path);
    if (trace.logs(CTrace::LOG_VARIABLES))
        trace.writeValue("spool file:", path.c_str());
    return TRUE;
}

BOOL WritePortT(PortRecord* record, const BYTE* bytes, DWORD count, DWORD* written)
{
    if (!record)
        return noRecord();
    if (written)
        *written = 0;
    if (!record->spoolFile || (!bytes && count > 0)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const size_t n = count ? std::fwrite(bytes, 1, count, record->spoolFile) : 0;
    // The file is unbuffered (createSpoolFile): what was written is in the file now.
    const bool ok = n == count;
    const int err = errno;
    if (written)
        *written = static_cast<DWORD>(n);
    if (!ok) {
        record->writeFailed = true;
        record->writeError = ErrorFromErrno(err);
        SetLastError(record->writeError);
        return FALSE;
    }
    return TRUE;
}

BOOL ReadPortT(PortRecord* record, BYTE*, DWORD, DWORD* read)
{
    if (!record)
        return noRecord();
    if (read)
        *read = 0;
    return TRUE;
}

BOOL EndDocPortT(PortRecord* record)
{
    if (!record)
        return noRecord();
    CTrace trace("EndDocPort", GROUP);
    DWORD error = ERROR_SUCCESS;
    if (record->spoolFile) {
        if (std::fclose(record->spoolFile) != 0)
            error = ErrorFromErrno(errno);
        record->spoolFile = nullptr;
    }
    if (error == ERROR_SUCCESS && record->writeFailed)
        error = record->writeError != ERROR_SUCCESS ? record->writeError : ERROR_WRITE_FAULT;
    const std::string spoolPath = record->spoolFilePath ? *record->spoolFilePath : "";

    // A job the spooler cancelled meanwhile is not sent: its spool file goes.
    if (record->printer && jobCancelled(record)) {
        if (trace.logs(CTrace::LOG_COMMENTS))
            trace.writeComment("The job was cancelled: nothing is sent.");
        if (!spoolPath.empty())
            DeleteFileA(spoolPath.c_str());
        FreePortRecord(record, true);
        return TRUE;
    }

    startSubmissionReport();
    int submitted = SUBMIT_KEPT;
    std::string reason;
    std::string keptFile;
    if (error == ERROR_SUCCESS) {
        submitted = SubmitJob(record);
        if (submitted != SUBMIT_DONE && submitted != SUBMIT_CANCELLED)
            error = GetLastError();
        reason = submissionReport().text;
        if (submitted == SUBMIT_SERVER_CHECK_FAILED || submitted == SUBMIT_KEPT)
            keptFile = spoolPath;
    } else {
        // A spool file that is not whole is not sent, and goes: left in the folder it would
        // take the room (a full disk) that the next documents need. The spooler's job stays.
        const bool removed = spoolPath.empty() || DeleteFileA(spoolPath.c_str());
        trace.writeError(("The spool file is not whole: " + spoolPath).c_str());
        reason = std::string("The spool file ") + spoolPath + " could not be written whole and " +
                 (removed ? "is removed: " : "could not be removed: ") + SystemErrorText(error);
        if (!removed)
            keptFile = spoolPath;
    }
    if (submitted != SUBMIT_DONE && reason.empty())
        reason = SystemErrorText(error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT);

    // A job whose spool file was kept stays in the spooler's queue, so that it can be printed
    // again once the port is set right; its status says why, and which file holds it.
    const bool keepJob = submitted == SUBMIT_SERVER_CHECK_FAILED || submitted == SUBMIT_KEPT;
    if (record->printer) {
        if (submitted != SUBMIT_DONE)
            setJobStatus(record->printer, record->jobId, jobStatus(reason, keptFile));
        else
            setJobStatus(record->printer, record->jobId, JOB_PRINTED + submissionReport().answer);
        if (!keepJob)
            cancelJob(record->printer, record->jobId, TCHAR());
        ClosePrinter(record->printer);
        record->printer = nullptr;
    }
    FreePortRecord(record, true);
    if (submitted == SUBMIT_DONE || submitted == SUBMIT_CANCELLED)
        return TRUE;
    SetLastError(error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT);
    return FALSE;
}

BOOL ClosePortT(PortRecord* record)
{
    if (!record)
        return noRecord();
    FreePortRecord(record, false);
    return TRUE;
}
