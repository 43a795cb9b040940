// The road of a spooled document to a "Lumaset Manager" print server: one job with the spool
// file (and an e-mail's text) as documents, the job settings dialog and, for a fax or an
// e-mail port, the destination dialog before each attempt, repeated while the server answers
// with a message that asks for another attempt.
#pragma once

#include "LinePrinterRoute.h"

#include <functional>
#include <string>

// The port's and the job's texts, as the line-printer road takes them, and what only this
// road needs.
struct ServerSubmission : LinePrinterJob {
    std::string device; // "printer", "fax", "email" or empty
    std::string spoolDirectory;
    // Called before each attempt sends the job to the server.
    std::function<void()> sending;
};

// SUBMIT_DONE after the job was sent, SUBMIT_CANCELLED after the user cancelled a dialog,
// SUBMIT_REFUSED after the server refused it and a person was shown why: the caller then
// deletes the spool file. SUBMIT_KEPT when a dialog or the refusal's message could not be shown
// to anyone, or when the print failed without the server's refusal (no server, a connection
// that broke, a document never asked for): the spool file is to stay; the last error and the
// submission report say why.
int submitToServer(const ServerSubmission& submission);

// Whether the notification receiver listens on this machine: binding local TCP port 25 fails
// because the port is taken.
bool notificationReceiverListens();
