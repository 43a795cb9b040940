// Forwarding a spooled document to the port's server, once its spool file is closed.
#pragma once

#include "PortRecord.h"

// 0 after an orderly end, 1 when the server check failed, -1 when the record has no spool
// file; SUBMISSION_NOT_BUILT while submitting is not part of this monitor yet (the spool file
// is kept).
enum { SUBMISSION_NOT_BUILT = 2 };
int SubmitJob(PortRecord* record);
