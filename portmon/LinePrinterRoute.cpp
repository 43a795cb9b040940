#include "LinePrinterRoute.h"

#include "CTrace.h"
#include "LastError.h"
#include "LinePrinterClient.h"
#include "Messages.h"
#include "ServerAddress.h"
#include "Str.h"

#include <filesystem>
#include <system_error>

namespace
{

// What the route reads of the daemon's reply; a job number or a short error text is far less.
const size_t REPLY_LIMIT = 4096;
// What of the daemon's text a message shows: a message box is no place for a flood.
const size_t SHOWN_LIMIT = 256;

bool allDigits(const std::string& text)
{
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The daemon's text as a message shows it: cut, and control bytes (a NUL would end the
// message early) made visible.
std::string daemonText(const std::string& text, size_t limit)
{
    std::string shown;
    for (const char c : text) {
        if (shown.size() == limit) {
            shown += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 && c != '\n' && c != '\t' ? '?' : c;
    }
    return shown;
}

} // namespace

LinePrinterOutcome sendToLinePrinter(const LinePrinterJob& job)
{
    CTrace trace("LinePrinterRoute", "LUMN");
    const std::string control =
        "H" + job.host + "\n" + "P" + job.owner + "\n" + "N" + job.documentName + "\n";

    std::error_code error;
    const auto size = std::filesystem::file_size(job.spoolPath, error);
    if (error) {
        DisplaySubmissionMessage(336, job.spoolPath.c_str());
        SetLastError(ErrorFromErrno(error.value()));
        return LPD_NOT_TAKEN;
    }

    const std::string daemon = LinePrinterClient::daemonAt(job.host, job.port);
    LinePrinterClient client;
    int port = 0;
    if (ServerAddress::portNumber(Str(job.port.c_str()), port))
        client.connect(job.host, port);
    if (!client.isConnected()) {
        DisplaySubmissionMessage(328, job.host.c_str(), job.port.c_str(),
                                 client.timedOut()
                                     ? LinePrinterClient::notAcceptedInTime(job.host, job.port) +
                                           ": nothing of the job was sent."
                                     : std::string());
        SetLastError(client.timedOut() ? ERROR_TIMEOUT : ERROR_BAD_NETPATH);
        return LPD_NOT_TAKEN;
    }

    // The step that failed, with its result and what its message reports; and, should the
    // daemon fall silent in it, what that step was and what the daemon may hold of the job.
    int failed = 0;
    std::string report, silentIn;
    if (const int r = client.receiveJob(job.printer)) {
        failed = r;
        report = "createPrinterJob: " + std::to_string(r) + "\n\tprinter: " + job.printer + "\n\n";
        silentIn =
            "when asked to take a job for queue " + job.printer + ": nothing of the job was sent";
    } else if (const int r = client.sendDataFile(job.spoolPath, static_cast<long>(size))) {
        failed = r;
        report = "sendDataFile: " + std::to_string(r) + "\n\tfile: " + job.spoolPath +
                 "\n\tsize: " + std::to_string(size) + "\n";
        silentIn = "while the job's data file was sent to queue " + job.printer +
                   ": the job's control file was not sent, so the daemon has no job to print";
    } else if (const int r = client.sendControlFile("cfAqxv", control)) {
        failed = r;
        report = "sendControlFile: " + std::to_string(r) + "\n" + control + "\n";
        silentIn = "while the job's control file was sent to queue " + job.printer +
                   ": the daemon may have taken the job, so look at its queue before the job "
                   "is printed again";
    }

    // Nothing more comes from us: a daemon finishes the job and closes, and what it says
    // meanwhile is its reply. A daemon that let a step run out of time is not waited for
    // again: only what it sent already is read.
    const bool silent = failed != 0 && client.timedOut();
    client.finishSending();
    std::string reply;
    client.readToEnd(reply, REPLY_LIMIT, !silent);
    client.close();
    if (trace.logs(CTrace::LOG_VARIABLES)) {
        trace.writeValue("failed step:", failed);
        trace.writeValue("reply bytes:", static_cast<int>(reply.size()));
    }

    LinePrinterOutcome outcome = LPD_TAKEN;
    if (failed != 0 && silent) {
        // A daemon that fell silent is said so in words: who, how long, and where the job is.
        DisplaySubmissionText(daemon + " did not answer " + LinePrinterClient::withinTimeOut() +
                              " " + silentIn + "." +
                              (reply.empty() ? "" : " It said: " + daemonText(reply, SHOWN_LIMIT)));
        outcome = LPD_NOT_TAKEN;
        SetLastError(ERROR_TIMEOUT);
    } else if (failed != 0) {
        // One message for the failure: the step, then what the daemon said about it.
        report += reply.empty() ? "receiveMessage: " + std::to_string(failed) + "\n"
                                : daemonText(reply, SHOWN_LIMIT);
        DisplaySubmissionMessage(309, report.c_str());
        outcome = LPD_NOT_TAKEN;
        SetLastError(ERROR_BAD_NET_RESP);
    } else if (!reply.empty() && job.serverType == "Veskor Print Server" && !allDigits(reply)) {
        DisplaySubmissionMessage(329, daemonText(reply, SHOWN_LIMIT).c_str());
        outcome = LPD_TAKEN_WITH_ERROR;
    } else {
        noteSubmissionAnswer(daemon + " took the job" +
                             (reply.empty() ? "." : ": " + daemonText(reply, SHOWN_LIMIT)));
    }
    client.disconnect();
    return outcome;
}
