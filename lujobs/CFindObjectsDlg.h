// The stand-by window shown while a server query runs: a text and an animation, no input.
#pragma once

#include "CModelessDialog.h"

class CFindObjectsDlg : public CModelessDialog
{
public:
    CFindObjectsDlg() : CModelessDialog(20006) {}
    BOOL OnInitDialog() override;

    CAnimateCtrl m_animation;
};
