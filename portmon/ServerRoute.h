// The road of a spooled document to a "Lumaset Manager" print server: one job with the spool
// file (and an e-mail's text) as documents, the job settings dialog and, for a fax or an
// e-mail port, the destination dialog before each attempt, repeated while the server answers
// with a message that asks for another attempt.
#pragma once

#include "LinePrinterRoute.h"

#include <string>

// The port's and the job's texts, as the line-printer road takes them, and what only this
// road needs.
struct ServerSubmission : LinePrinterJob {
    std::string device; // "printer", "fax", "email" or empty
    std::string spoolDirectory;
};

// SUBMIT_DONE after the job was sent, after a failure the user was shown or after the user
// cancelled a dialog; the caller then deletes the spool file. SUBMIT_KEPT when the job could
// not even be set up (the spool file is to stay).
int submitToServer(const ServerSubmission& submission);

// Whether the notification receiver listens on this machine: binding local TCP port 25 fails
// because the port is taken.
bool notificationReceiverListens();
