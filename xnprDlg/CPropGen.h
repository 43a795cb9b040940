// The General page: job name, originator and "do not show again".
#pragma once

#include "CPropertySheet.h"
#include "JobText.h"

class CPropGen : public CPropertyPage
{
public:
    CPropGen();
    void DoDataExchange(CDataExchange* dx) override;

    JobString m_jobName;
    JobString m_originator;
    int m_dontShowAgain = 0;
};
