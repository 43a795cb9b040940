/*
 * Binds the General page's fields to its members by dialog data exchange.
 */
#include "CPropGen.h"

CPropGen::CPropGen() : CPropertyPage(2000)
{
    m_psp.dwFlags |= PSP_HASHELP;
}

void CPropGen::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 2017, m_jobName);
    DDX_Text(dx, 2018, m_originator);
    DDX_Check(dx, 2051, m_dontShowAgain);
}
