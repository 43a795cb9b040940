// The job settings dialog library's one export: DisplayPS shows the modal "Job Settings"
// sheet for a job_tag record. Built twice: libxnprDlg (wide record) and libxnprDlg95 (8-bit).
#pragma once

#include "job_tag.h"

class CPSInterface
{
public:
    CPSInterface();
    CPSInterface(const CPSInterface&);
    CPSInterface& operator=(const CPSInterface&);
    virtual ~CPSInterface();

    // Shows the sheet for job; with a module, dialogs and strings come from it from now on.
    // 1 when the user pressed OK (job then holds the edited values), 0 when the user cancelled
    // (or there is no record), -1 when the sheet could not be shown to anyone (no display and
    // no script answer, or a missing template): no person's choice. Job is left as it was but
    // for 1. Callable from any thread.
    int DisplayPS(HINSTANCE module, job_tag* job);
};
