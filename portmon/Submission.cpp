#include "Submission.h"

#include "CTrace.h"
#include "LastError.h"
#include "Library.h"
#include "LinePrinterRoute.h"
#include "Messages.h"
#include "PortRegistry.h"
#include "Registry.h"
#include "ServerCheck.h"
#include "ServerRoute.h"
#include "Spooling.h"
#include "TempFile.h"
#include "WinSock.h"

namespace
{

const char* const GROUP = "LUMN";
const char* const LUMASET_MANAGER = "Lumaset Manager";
const char* const LUMASET_WEB = "Lumaset Web";

using RevertFn = HANDLE (*)();
using ImpersonateFn = BOOL (*)(HANDLE);

// The spooler's own security context, in which the port values are read; the token of the
// client's context and the library that gives it back, both null when the spooler has none.
HANDLE RevertToPrintself(HMODULE& spoolss)
{
    CTrace trace(" RevertToPrintself", GROUP);
    spoolss = LoadLibrary("spoolss.dll");
    auto revert = spoolss ? reinterpret_cast<RevertFn>(GetProcAddress(spoolss, "RevertToPrinterSelf"))
                          : nullptr;
    if (!revert) {
        trace.writeError("RevertToPrinterSelf is not available.");
        return nullptr;
    }
    return revert();
}

// Back to the client's context of token, and the library released; nothing without them.
void ImpersonatePrintclient(HANDLE token, HMODULE spoolss)
{
    CTrace trace("ImpersonatePrintclient", GROUP);
    if (token && spoolss) {
        auto impersonate =
            reinterpret_cast<ImpersonateFn>(GetProcAddress(spoolss, "ImpersonatePrinterClient"));
        if (impersonate)
            impersonate(token);
    }
    if (spoolss)
        FreeLibrary(spoolss);
}

// Windows Sockets for the length of one submission.
struct SocketsStarted {
    SocketsStarted()
    {
        WSADATA data{};
        started = WSAStartup(MAKEWORD(1, 1), &data) == 0;
    }
    ~SocketsStarted()
    {
        if (started)
            WSACleanup();
    }
    bool started = false;
};

int kept(DWORD error)
{
    SetLastError(error);
    return SUBMIT_KEPT;
}

// A refusal the user was shown ends the job; one that nobody saw keeps it.
int refused(DWORD error)
{
    SetLastError(error);
    return submissionReport().shown ? SUBMIT_REFUSED : SUBMIT_KEPT;
}

void deleteSpoolFile(const std::string& path)
{
    if (!DeleteFileA(path.c_str())) {
        CTrace trace("SubmitJob", GROUP);
        trace.writeError(("The spool file cannot be deleted: " + path).c_str());
    }
}

} // namespace

int SubmitJob(PortRecord* record)
{
    CTrace trace("SubmitJob", GROUP);
    if (!record || !record->spoolFilePath)
        return SUBMIT_NO_SPOOL_FILE;
    SocketsStarted sockets;

    // The port's values are the spooler's to read; the rest runs in the client's context again.
    HMODULE spoolss = nullptr;
    HANDLE client = RevertToPrintself(spoolss);
    PortValues values;
    const std::string portName = record->portName ? TCHARToChar(*record->portName) : "";
    const LONG read = readPortValues(portName, values);
    const std::string storeProblem = RegLastStoreProblem();
    ImpersonatePrintclient(client, spoolss);
    if (trace.logs(CTrace::LOG_VARIABLES)) {
        trace.writeValue("host:", values.host.c_str());
        trace.writeValue("port:", values.port.c_str());
        trace.writeValue("printer:", values.printer.c_str());
        trace.writeValue("server:", values.server.c_str());
        trace.writeValue("device:", values.device.c_str());
    }

    // A store that cannot be read is named with what is wrong with it, not taken for a port
    // with empty values.
    if (read != ERROR_SUCCESS && read != ERROR_FILE_NOT_FOUND) {
        DisplaySubmissionText("The values of port " + portName +
                              " cannot be read from the registry store " + RegStorePath() + ": " +
                              (storeProblem.empty() ? SystemErrorText(static_cast<DWORD>(read))
                                                    : storeProblem) +
                              ".");
        return kept(static_cast<DWORD>(read));
    }
    if (values.host.empty() || values.port.empty() || values.printer.empty()) {
        DisplaySubmissionMessage(343);
        return kept(ERROR_BAD_NET_NAME);
    }

    const std::string& spoolPath = *record->spoolFilePath;
    // The texts of the job: the owner and the document name in the monitor's 8-bit text.
    const std::string owner = record->jobOwner ? TCHARToMBCS(record->jobOwner->c_str()) : "";
    const std::string document =
        record->documentName ? TCHARToMBCSCodePageB(record->documentName->c_str()) : "";

    LinePrinterJob job;
    job.serverType = values.server;
    job.host = values.host;
    job.port = values.port;
    job.printer = values.printer;
    job.owner = owner;
    job.documentName = document;
    job.spoolPath = spoolPath;
    if (values.server == LUMASET_MANAGER) {
#ifdef UNICODE
        // Only a print server answers the probe; a line-printer daemon never would.
        std::string why;
        if (!checkServer(values.host, values.port, why)) {
            const std::string where = values.host + ":" + values.port;
            DisplaySubmissionMessage(217, where.c_str(), nullptr, why);
            SetLastError(ERROR_BAD_NETPATH);
            return SUBMIT_SERVER_CHECK_FAILED;
        }
#endif
        ServerSubmission submission;
        static_cast<LinePrinterJob&>(submission) = job;
        submission.device = values.device;
        submission.spoolDirectory = record->spoolDirectory ? *record->spoolDirectory : "";
        submission.sending = [&] { noteJobSending(record, values.host, values.port); };
        const int result = submitToServer(submission);
        if (result == SUBMIT_KEPT)
            return SUBMIT_KEPT;
        deleteSpoolFile(spoolPath);
        return result;
    }
    if (values.server == LUMASET_WEB) {
        DisplaySubmissionMessage(329, LUMASET_WEB);
        const int result = refused(ERROR_NOT_SUPPORTED);
        if (result != SUBMIT_KEPT)
            deleteSpoolFile(spoolPath);
        return result;
    }
    noteJobSending(record, values.host, values.port);
    const LinePrinterOutcome outcome = sendToLinePrinter(job);
    if (outcome == LPD_NOT_TAKEN) {
        if (trace.logs(CTrace::LOG_COMMENTS))
            trace.writeComment("The line-printer daemon did not take the job: it is kept.");
        return SUBMIT_KEPT;
    }
    deleteSpoolFile(spoolPath);
    if (outcome == LPD_TAKEN_WITH_ERROR) {
        SetLastError(ERROR_BAD_NET_RESP);
        return SUBMIT_REFUSED;
    }
    return SUBMIT_DONE;
}
