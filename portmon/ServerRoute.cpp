#include "ServerRoute.h"

#include "CPSInterface.h"
#include "CTrace.h"
#include "CodePage.h"
#include "DestinationDialog.h"
#include "JobSettings.h"
#include "LastError.h"
#include "LocalPort.h"
#include "Messages.h"
#include "MonitorMain.h"
#include "Socket.h"
#include "Submission.h"
#include "TempFile.h"
#include "UserSettings.h"
#include "WinSock.h"
#include "XnDocument.h"
#include "XnJob.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

const char* const GROUP = "LUMN";
const size_t JOB_NAME_BYTES = 255;
const char* const DOCUMENT_KIND = "1.0.10175.1.3.1.85";
const char* const PRINTABLE_DOCUMENT = "1.0.10175.1.6.22.0";
const char* const MAIL_TEXT_DOCUMENT = "1.3.57.0.4.3.6.22.13";
const char* const JOB_IDENTIFIER = "1.0.10175.1.3.1.0";

// Which destination field sets which job attribute, in the order they are set.
struct FieldAttribute {
    size_t field;
    const char* name;
};
const FieldAttribute EMAIL_ATTRIBUTES[] = {
    {1, "1.3.57.0.4.3.3.2.141"}, {0, "1.3.57.0.4.3.3.2.140"}, {2, "1.3.57.0.4.3.3.2.138"}};
const FieldAttribute FAX_ATTRIBUTES[] = {
    {0, "1.3.57.0.4.3.3.2.135"}, {1, "1.3.57.0.4.3.3.2.138"}, {3, "1.3.57.0.4.3.3.2.137"},
    {4, "1.3.57.0.4.3.3.2.136"}, {5, "1.3.57.0.4.3.3.2.139"}, {2, "1.3.57.0.4.3.3.15.60"}};
const size_t MAIL_TEXT_FIELD = 3;

// text cut to at most count bytes, never inside a character.
std::string cutBytes(const std::string& text, size_t count)
{
    return text.substr(0, Utf8Boundary(text.data(), text.size(), count));
}

// The notification request: to this machine's receiver when it listens, else by mail.
void requestNotification(XnJob& job, const std::string& owner)
{
    std::string text = "1.0.10175.1.3.0.10 =  {1.3.57.0.4.3.3.999.12=";
    if (notificationReceiverListens()) {
        Str address;
        Socket::getHostAddr(address);
        const std::string bracketed = std::string("[") + address.ptr() + "]";
        text += "1.0.10175.1.6.80.5 1.3.57.0.4.3.3.999.14=";
        text += (owner.find(' ') == std::string::npos ? owner : std::string()) + "@" + bracketed;
    } else {
        text += "1.0.10175.1.6.2.0";
    }
    text += "}";
    job.createAttribute(Str(text.c_str()));
}

void appendDocument(XnJob& job, const std::string& file, const char* kind)
{
    XnDocument document;
    document.setObjectName(Str(file.c_str()));
    AttributeString attribute;
    attribute.setName(Str(DOCUMENT_KIND));
    attribute.push(Str(kind));
    document.setUniqueAttribute(attribute);
    job.appendDocument(document);
}

// The text of an e-mail in a new file of the spool directory; its path, or empty after the
// user was told that it could not be made.
std::string writeMailText(const std::string& directory, const std::string& text)
{
    std::string name;
    if (!CreateTempFileIn(directory, "", "", name)) {
        DisplaySubmissionMessage(336, name.c_str());
        return {};
    }
    std::FILE* file = std::fopen(name.c_str(), "wb");
    const bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if ((file && std::fclose(file) != 0) || !written) {
        DisplaySubmissionMessage(336, name.c_str());
        DeleteFileA(name.c_str());
        return {};
    }
    return name;
}

// The destination dialog of the port's kind and the attributes it gives. mailText is the file
// of an e-mail's text, when there is one.
DestinationAnswer askDestination(XnJob& job, const ServerSubmission& submission,
                                 DestinationFields& fields, std::string& mailText)
{
    const bool email = submission.device == "email";
    if (!email && submission.device != "fax")
        return DESTINATION_GIVEN;
    const DestinationAnswer answer =
        runDestinationDialog(email ? EMAIL_DIALOG : FAX_DIALOG, fields);
    if (answer != DESTINATION_GIVEN)
        return answer;
    auto set = [&](const auto& table) {
        for (const FieldAttribute& row : table) {
            if (row.field < fields.field.size() && !fields.field[row.field].empty())
                setJobValue(job, row.name, fields.field[row.field]);
        }
    };
    if (email) {
        set(EMAIL_ATTRIBUTES);
        if (!fields.field[MAIL_TEXT_FIELD].empty()) {
            mailText = writeMailText(submission.spoolDirectory, fields.field[MAIL_TEXT_FIELD]);
            if (!mailText.empty())
                appendDocument(job, mailText, MAIL_TEXT_DOCUMENT);
        }
    } else {
        set(FAX_ATTRIBUTES);
    }
    return DESTINATION_GIVEN;
}

void deleteMailText(std::string& mailText)
{
    if (!mailText.empty())
        DeleteFileA(mailText.c_str());
    mailText.clear();
}

enum PrintOutcome { PRINTED, FAILED, RETRY };

// What the server answered a print it took: the job's identifier, when its reply named one.
std::string printedAnswer(const XnJob& job, const ServerSubmission& submission)
{
    const std::string server = "The server " + submission.host + ":" + submission.port;
    AttributeString identifier;
    Str id;
    if (job.getAttribute(Str(JOB_IDENTIFIER), identifier) == 0 &&
        identifier.getNthValue(1, id) == 0 && !id.isEmpty())
        return server + " took the job as job " + id.ptr() + ".";
    return server + " took the job.";
}

// The user is shown why a failed attempt failed; whether another attempt may help. Whether a
// person saw it is in the submission report.
PrintOutcome judgeFailure(const Str& message)
{
    auto holds = [&](const char* number) { return message.forwardSearch(Str(number), 0) >= 0; };
    if (holds("5010-612")) {
        DisplaySubmissionMessage(344);
        return FAILED;
    }
    DisplaySubmissionMessage(329, message.ptr());
    return holds("5010-146") || holds("5010-625") || holds("5010-270") ? RETRY : FAILED;
}

} // namespace

bool notificationReceiverListens()
{
    return localPortInUse(25);
}

int submitToServer(const ServerSubmission& submission)
{
    CTrace trace("SubmitJob", GROUP);
    XnObject::setRemoteHostAddress(Str(submission.host.c_str()), Str(submission.port.c_str()));
    XnJob job;

    Str localHost;
    Socket::getHostName(localHost);
    const std::string user = submission.owner + "@" + localHost.ptr();
    const std::string quotedUser = "\"" + user + "\"";
    const std::string jobName = cutBytes(submission.documentName, JOB_NAME_BYTES);
    setJobValue(job, "1.0.10175.1.3.1.43", submission.printer);
    setJobValue(job, "1.0.10175.1.3.1.1", jobName);
    setJobValue(job, "1.0.10175.1.3.1.2", user);
    setJobValue(job, "1.0.10175.1.3.1.3", user);
    job.setUserName(Str(user.c_str()));
    if (!std::getenv("XNNOTIFY"))
        requestNotification(job, submission.owner);

    auto tag = std::make_unique<job_tag>();
    fillJobTag(*tag, jobName, quotedUser);
    std::string stopped;
    const bool suppressed = readSuppressed(submission.owner, stopped);
    if (!stopped.empty()) {
        noteSubmissionReason(stopped);
        SetLastError(ERROR_CANCELLED);
        return SUBMIT_KEPT;
    }

    AttributeFile attributeFile(submission.spoolDirectory);
    DestinationFields fields;
    std::string mailText;
    PrintOutcome outcome = RETRY;
    for (int attempt = 1; outcome == RETRY; ++attempt) {
        // Every attempt carries what the user chose for it, nothing left from the one before.
        clearAttemptAttributes(job);
        // After a failure the dialog is shown even when suppressed: the user decides whether
        // to try again, so a server that keeps asking for another attempt can't loop for ever.
        // A dialog that could not be shown to anyone drops nothing the user did not see go.
        if (!suppressed || attempt > 1) {
            CPSInterface settings;
            const int chosen = settings.DisplayPS(resourceModule, tag.get());
            if (chosen == 0) {
                noteSubmissionReason("The job was cancelled in the job settings dialog.");
                return SUBMIT_CANCELLED;
            }
            if (chosen < 0) {
                trace.writeError("The job settings dialog cannot be shown.");
                noteSubmissionReason(
                    std::string("The job settings dialog cannot be shown: nobody can see it") +
                    (attempt > 1 ? " (after: " + submissionReport().text + ")" : "") + ".");
                SetLastError(ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION);
                return SUBMIT_KEPT;
            }
            applyJobSettings(job, *tag, attributeFile);
        }
        const DestinationAnswer destination = askDestination(job, submission, fields, mailText);
        const char* const dialogName =
            submission.device == "email" ? "e-mail destination" : "fax destination";
        if (destination == DESTINATION_CANCELLED) {
            noteSubmissionReason(std::string("The job was cancelled in the ") + dialogName +
                                 " dialog.");
            return SUBMIT_CANCELLED;
        }
        if (destination == DESTINATION_NOT_SHOWN) {
            trace.writeError("The destination dialog cannot be shown.");
            noteSubmissionReason(std::string("The ") + dialogName +
                                 " dialog cannot be shown: nobody can see it.");
            SetLastError(ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION);
            return SUBMIT_KEPT;
        }
        appendDocument(job, submission.spoolPath, PRINTABLE_DOCUMENT);

        if (submission.sending)
            submission.sending();
        Str message;
        const int printed = job.print(message, 0);
        if (printed == 0) {
            outcome = PRINTED;
            noteSubmissionAnswer(printedAnswer(job, submission));
        } else {
            trace.writeError(message.ptr());
            job.removeDocuments();
            job.deleteAttribute(Str("1.3.57.0.4.3.3.999.10"));
            outcome = judgeFailure(message);
        }
        deleteMailText(mailText);
    }
    if (tag->dontShowAgain)
        writeSuppressed(submission.owner);
    if (outcome == PRINTED)
        return SUBMIT_DONE;
    // A refusal of the server's ends the job once a person was shown why. Anything else (no
    // server, a connection that broke, a document never asked for) leaves the server without
    // the job whatever was shown, so it stays for another try.
    SetLastError(ERROR_BAD_NET_RESP);
    return submissionReport().shown && job.printRefused() ? SUBMIT_REFUSED : SUBMIT_KEPT;
}
