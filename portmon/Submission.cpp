#include "Submission.h"

#include "CTrace.h"

int SubmitJob(PortRecord* record)
{
    CTrace trace("SubmitJob", "LUMN");
    if (!record->spoolFilePath)
        return -1;
    if (trace.logs(CTrace::LOG_COMMENTS))
        trace.writeComment("Submission is not built yet; the spool file is kept.");
    return SUBMISSION_NOT_BUILT;
}
