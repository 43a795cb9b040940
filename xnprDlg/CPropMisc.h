// The Miscellaneous page: the attribute file (browsed for, and checked to exist when the page
// is left or the field loses the focus), attribute text and a further text.
#pragma once

#include "CPropertySheet.h"
#include "JobText.h"

class CPropMisc : public CPropertyPage
{
public:
    CPropMisc();
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnKillActive() override;
    BOOL OnCommand(UINT id, UINT code) override;

    JobString m_attributeFile;
    JobString m_attributeText;
    JobString m_miscText;

private:
    void OnBrowse();
    bool m_checking = false;
};
