#include "CFindObjectsDlg.h"

#include "JobListSettings.h"

BOOL CFindObjectsDlg::OnInitDialog()
{
    CModelessDialog::OnInitDialog();
    // The clip is looked for in the install directory; without it the area stays empty.
    if (m_animation.Create(*this, 21008) && m_animation.Open((InstallDirectory() + "findobjs.avi").c_str()))
        m_animation.Play(0, -1, -1);
    return TRUE;
}
