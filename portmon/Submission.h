// Forwarding a spooled document to the port's server, once its spool file is closed: to a
// "Lumaset Manager" server through the object model, to a plain line-printer daemon for the
// other server types.
#pragma once

#include "PortRecord.h"

// What became of the job and its spool file. Nothing the user did not see go is dropped: a
// job that did not reach the server or daemon is kept unless a person was shown why it was
// refused, or cancelled it.
enum SubmitResult {
    SUBMIT_NO_SPOOL_FILE = -1,
    // The server or the daemon took the job: the spool file is deleted.
    SUBMIT_DONE = 0,
    // The server did not answer the check: message 217 was shown and the spool file is kept.
    SUBMIT_SERVER_CHECK_FAILED = 1,
    // The job did not reach the server or daemon, or was refused where nobody could see the
    // message saying so, or a dialog could not be shown to anyone: the spool file is kept.
    SUBMIT_KEPT = 2,
    // The user cancelled the job settings or the destination dialog: the spool file is deleted.
    SUBMIT_CANCELLED = 3,
    // The server or daemon refused the job and a person was shown why (or, for a daemon, took
    // it and answered with an error): the spool file is deleted.
    SUBMIT_REFUSED = 4
};

// Runs on the spooler's thread of EndDocPort. On every result but SUBMIT_DONE and
// SUBMIT_CANCELLED the last error says why (ERROR_BAD_NET_NAME, ERROR_BAD_NETPATH ...), and
// the submission report (Messages.h) holds the text the user was shown or the reason noted.
int SubmitJob(PortRecord* record);
