// Forwarding a spooled document to the port's server, once its spool file is closed: to a
// "Lumaset Manager" server through the object model, to a plain line-printer daemon for the
// other server types.
#pragma once

#include "PortRecord.h"

// What became of the spool file.
enum SubmitResult {
    SUBMIT_NO_SPOOL_FILE = -1,
    // Submitted, or dropped after the user was shown why (or cancelled a dialog): the spool
    // file is deleted.
    SUBMIT_DONE = 0,
    // The server did not answer the check: message 217 was shown and the spool file is kept.
    SUBMIT_SERVER_CHECK_FAILED = 1,
    // The port's values are incomplete (message 343), or the submission failed in a way the
    // user was not told: the spool file is kept.
    SUBMIT_KEPT = 2
};

// Runs on the spooler's thread of EndDocPort. On the results that keep the spool file the
// last error says why (ERROR_BAD_NET_NAME, ERROR_BAD_NETPATH ...).
int SubmitJob(PortRecord* record);
