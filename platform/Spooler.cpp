/*
 * Keeps one table of print jobs for the process, keyed by id and guarded by a single mutex, and
 * answers the spooler client calls from it. OpenPrinter hands out a heap PrinterHandle that names
 * a printer, but only while some job names that printer. GetJob and SetJob first use findJob to
 * check the handle against the set of handles given out and the job against that printer, and only
 * then read or change the job. GetJob lays a job record and its strings into the caller's buffer
 * through Packer, turning the table's UTF-8 into 16-bit text for the W forms. A job that leaves
 * the table keeps any nonempty status text in endedStatus, where SpoolerJobStatus can still find
 * it.
 */
#include "Spooler.h"

#include "FaultHooks.h"
#include "CodePage.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <strings.h>
#include <vector>


namespace
{

struct Job {
    std::string printer;
    std::string user;
    std::string document;
    std::string machine;
    // Empty until a monitor sets it through SetJob at level 1.
    std::string status;
};

struct PrinterHandle {
    // The printer text of the job the handle was opened from, so its case follows the table, not
    // the caller.
    std::string name;
};

// tableLock guards jobs, endedStatus, handles and nextJobId; every function here that touches them
// holds it, and findJob and endJob expect their caller to hold it.
std::mutex tableLock;
std::map<DWORD, Job> jobs;
// The status texts of jobs that left the table, for the spooler program to report.
std::map<DWORD, std::string> endedStatus;
// The handles that OpenPrinter gave out and ClosePrinter has not freed; a HANDLE is accepted only
// when it is found here.
std::set<PrinterHandle*> handles;
DWORD nextJobId = 1;


bool samePrinter(const std::string& a, const std::string& b)
{
    // Printer names match without regard to case.
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The char overload passes UTF-8 through unchanged; the unnamed second parameter only chooses the
// overload from the character type.
std::string toText(const std::string& s, char)
{
    return s;
}

std::u16string toText(const std::string& s, WCHAR)
{
    // Measures the 16-bit length first; a count of 0 leaves the text empty.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

std::string fromText(const char* s)
{
    return s ? s : "";
}

std::string fromText(const WCHAR* s)
{
    if (!s)
        return "";
    // With length -1 the count includes the terminator, which the resize to strlen drops; a count
    // of 0 leaves a single NUL and so an empty result.
    int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Opening succeeds only while a job in the table names the printer; once there is none, even a
// name that opened before fails.
template <class C> BOOL openPrinter(const C* name, HANDLE* printer)
{
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *printer = nullptr;
    if (PlatformFaulted("spooler.open"))
        return FALSE;
    const std::string wanted = fromText(name);
    std::lock_guard<std::mutex> hold(tableLock);
    for (const auto& [id, job] : jobs) {
        if (samePrinter(job.printer, wanted)) {
            // The first matching job's printer text becomes the handle's name.
            auto* handle = new PrinterHandle{job.printer};
            handles.insert(handle);
            *printer = handle;
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
}

// The job on an open printer, under the table's lock; the end of the table, with the last
// error set, for a handle this layer did not give out or a job that is not the printer's.
std::map<DWORD, Job>::iterator findJob(HANDLE printer, DWORD jobId)
{
    auto* handle = static_cast<PrinterHandle*>(printer);
    // The pointer is compared against handles before it is dereferenced, so a value this layer did
    // not give out is rejected without being read.
    if (!handles.count(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return jobs.end();
    }
    auto it = jobs.find(jobId);
    // A job that exists but belongs to another printer is reported the same way as a missing one.
    if (it == jobs.end() || !samePrinter(it->second.printer, handle->name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return jobs.end();
    }
    return it;
}

// Lays the record out at the start of the buffer and the strings behind it.
template <class C> class Packer
{
public:
    // used starts at the record's size; each string is counted behind it.
    Packer(size_t recordSize) : used(recordSize) {}

    void add(C*& field, const std::string& value)
    {
        // The field's address is kept, not its value, so it must point into the very record that
        // is later passed to fill.
        pending.push_back({&field, toText(value, C())});
        used += (pending.back().text.size() + 1) * sizeof(C);
    }
    size_t size() const { return used; }

    // The record's own fields are set by the caller before; the string fields now point into
    // the buffer, whose copies of the record are shifted there.
    void fill(BYTE* buffer, const BYTE* record, size_t recordSize)
    {
        std::memcpy(buffer, record, recordSize);
        size_t at = recordSize;
        for (auto& p : pending) {
            C* where = reinterpret_cast<C*>(buffer + at);
            std::memcpy(where, p.text.c_str(), (p.text.size() + 1) * sizeof(C));
            // Each pointer's place in the buffer is its offset in the record: with 8-byte
            // pointers, pPrinterName sits at offset 8, so buffer + 8 receives the string's address
            // inside the buffer.
            const size_t offset =
                reinterpret_cast<const BYTE*>(p.field) - record; // field's place in the record
            std::memcpy(buffer + offset, &where, sizeof where);
            at += (p.text.size() + 1) * sizeof(C);
        }
    }

private:
    struct Pending {
        C** field;
        std::basic_string<C> text;
    };
    size_t used;
    std::vector<Pending> pending;
};

template <class Info, class C>
BOOL packJob(const Info& info, Packer<C>& packer, BYTE* buffer, DWORD size, DWORD* needed)
{
    *needed = static_cast<DWORD>(packer.size());
    // needed was set before this check, so a failing call still reports the bytes required, and
    // the buffer is not touched.
    if (!buffer || size < packer.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    packer.fill(buffer, reinterpret_cast<const BYTE*>(&info), sizeof info);
    return TRUE;
}

template <class C>
BOOL getJob(HANDLE printer, DWORD jobId, DWORD level, BYTE* buffer, DWORD size, DWORD* needed)
{
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *needed = 0;
    if (PlatformFaulted("spooler.getjob"))
        return FALSE;
    std::lock_guard<std::mutex> hold(tableLock);
    auto it = findJob(printer, jobId);
    if (it == jobs.end())
        return FALSE;
    const Job& job = it->second;
    // The job's 1-based place among its printer's jobs in id order: with jobs 3, 5 and 9 on the
    // printer, job 5 gets 2.
    DWORD position = 0;
    for (const auto& [id, other] : jobs) {
        if (samePrinter(other.printer, job.printer) && id <= jobId)
            ++position;
    }
    if (level == 1) {
        JobInfo1<C> info{};
        info.JobId = jobId;
        info.Status = JOB_STATUS_PRINTING;
        info.Priority = 1;
        info.Position = position;
        Packer<C> packer(sizeof info);
        packer.add(info.pPrinterName, job.printer);
        packer.add(info.pMachineName, job.machine);
        packer.add(info.pUserName, job.user);
        packer.add(info.pDocument, job.document);
        packer.add(info.pDatatype, "RAW");
        // pStatus stays null when no status text is set, because info{} zeroes every field.
        if (!job.status.empty())
            packer.add(info.pStatus, job.status);
        return packJob(info, packer, buffer, size, needed);
    }
    if (level == 2) {
        JobInfo2<C> info{};
        info.JobId = jobId;
        info.Status = JOB_STATUS_PRINTING;
        info.Priority = 1;
        info.Position = position;
        // Level 2 leaves pParameters, pDriverName, pStatus, the times and the sizes at zero.
        Packer<C> packer(sizeof info);
        packer.add(info.pPrinterName, job.printer);
        packer.add(info.pMachineName, job.machine);
        packer.add(info.pUserName, job.user);
        packer.add(info.pDocument, job.document);
        packer.add(info.pNotifyName, job.user);
        packer.add(info.pDatatype, "RAW");
        packer.add(info.pPrintProcessor, "winprint");
        return packJob(info, packer, buffer, size, needed);
    }
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
}

// Takes a job out of the table, keeping its status text; under the table's lock.
void endJob(std::map<DWORD, Job>::iterator it)
{
    // Only a nonempty status is kept, so SpoolerJobStatus answers empty for a job that ended
    // without one.
    if (!it->second.status.empty())
        endedStatus[it->first] = it->second.status;
    jobs.erase(it);
}

template <class C> BOOL setJob(HANDLE printer, DWORD jobId, DWORD level, BYTE* info, DWORD command)
{
    if (PlatformFaulted("spooler.setjob"))
        return FALSE;
    std::lock_guard<std::mutex> hold(tableLock);
    auto it = findJob(printer, jobId);
    if (it == jobs.end())
        return FALSE;
    if (level == 1 && command == 0 && info) {
        // A null pStatus in the record reads as empty text, which clears the job's status.
        it->second.status = fromText(reinterpret_cast<const JobInfo1<C>*>(info)->pStatus);
        return TRUE;
    }
    // Level 1 with another command or with a null info, and every level other than 0 and 1, end
    // here as not supported.
    if (level != 0 || (command != JOB_CONTROL_CANCEL && command != JOB_CONTROL_DELETE)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    endJob(it);
    return TRUE;
}

} // namespace

BOOL OpenPrinterW(LPWSTR printerName, HANDLE* printer, void*)
{
    return openPrinter(printerName, printer);
}

BOOL OpenPrinterA(LPSTR printerName, HANDLE* printer, void*)
{
    return openPrinter(printerName, printer);
}

BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, BYTE* buffer, DWORD size, DWORD* needed)
{
    return getJob<WCHAR>(printer, jobId, level, buffer, size, needed);
}

BOOL GetJobA(HANDLE printer, DWORD jobId, DWORD level, BYTE* buffer, DWORD size, DWORD* needed)
{
    return getJob<char>(printer, jobId, level, buffer, size, needed);
}

BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, BYTE* info, DWORD command)
{
    return setJob<WCHAR>(printer, jobId, level, info, command);
}

BOOL SetJobA(HANDLE printer, DWORD jobId, DWORD level, BYTE* info, DWORD command)
{
    return setJob<char>(printer, jobId, level, info, command);
}

BOOL ClosePrinter(HANDLE printer)
{
    std::lock_guard<std::mutex> hold(tableLock);
    auto* handle = static_cast<PrinterHandle*>(printer);
    // The handle is erased before it is deleted, so closing it a second time fails with
    // ERROR_INVALID_HANDLE.
    if (!handles.erase(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete handle;
    return TRUE;
}

DWORD SpoolerAddJob(LPCSTR printerName, LPCSTR userName, LPCSTR documentName,
                    LPCSTR machineName)
{
    if (!printerName || !*printerName) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return 0;
    }
    std::lock_guard<std::mutex> hold(tableLock);
    // Ids count up from 1 in the order jobs are entered.
    const DWORD id = nextJobId++;
    // The printer name is stored as given; for the other texts, null is stored as empty.
    jobs[id] = Job{printerName, fromText(userName), fromText(documentName), fromText(machineName),
                   ""};
    return id;
}

BOOL SpoolerHasJob(DWORD jobId)
{
    std::lock_guard<std::mutex> hold(tableLock);
    return jobs.count(jobId) ? TRUE : FALSE;
}

BOOL SpoolerRemoveJob(DWORD jobId)
{
    std::lock_guard<std::mutex> hold(tableLock);
    auto it = jobs.find(jobId);
    if (it == jobs.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    endJob(it);
    return TRUE;
}

std::string SpoolerJobStatus(DWORD jobId)
{
    std::lock_guard<std::mutex> hold(tableLock);
    auto it = jobs.find(jobId);
    // A job still in the table answers from there, and one that left it answers from endedStatus.
    if (it != jobs.end())
        return it->second.status;
    auto ended = endedStatus.find(jobId);
    return ended == endedStatus.end() ? std::string() : ended->second;
}
