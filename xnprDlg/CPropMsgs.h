// The Messages page: two message texts.
#pragma once

#include "CPropertySheet.h"
#include "JobText.h"

class CPropMsgs : public CPropertyPage
{
public:
    CPropMsgs();
    void DoDataExchange(CDataExchange* dx) override;

    JobString m_message1;
    JobString m_message2;
};
