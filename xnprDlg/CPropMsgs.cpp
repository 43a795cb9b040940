/*
 * Moves the two message texts between the page's edit fields and its members.
 */
#include "CPropMsgs.h"

CPropMsgs::CPropMsgs() : CPropertyPage(2002)
{
    m_psp.dwFlags |= PSP_HASHELP;
}

void CPropMsgs::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, 2020, m_message1);
    DDX_Text(dx, 2021, m_message2);
}
