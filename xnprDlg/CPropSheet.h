// The "Job Settings" sheet over a caller's job_tag: General, Schedule, Messages and
// Miscellaneous, no Apply, a Help button that opens the sheet's help topic.
#pragma once

#include "CPropGen.h"
#include "CPropMisc.h"
#include "CPropMsgs.h"
#include "CPropSch.h"

class CPropSheet : public CPropertySheet
{
public:
    explicit CPropSheet(job_tag* job);
    BOOL OnInitDialog() override;
    void OnHelp() override;

    void LoadFromJob();
    void StoreToJob();

    CPropGen m_gen;
    CPropSch m_sch;
    CPropMsgs m_msgs;
    CPropMisc m_misc;
    job_tag* m_job;
};
