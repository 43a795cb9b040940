// A modeless dialog from a numbered template: Create builds and shows it and returns at once;
// DestroyWindow takes it down (so does the destructor). It takes no scripted answers; the log
// records "dialog <id> shown" and "dialog <id> destroyed". Also the animation control that a
// dialog may put in place of a placeholder control.
#pragma once

#include "CDialog.h"

#include <string>

class CModelessDialog : public CDialog
{
public:
    explicit CModelessDialog(UINT templateId, CWnd* parent = nullptr);
    ~CModelessDialog() override;

    // Builds the window, calls OnInitDialog and shows it; FALSE when the template is missing.
    BOOL Create();
    BOOL DestroyWindow();
    bool IsCreated() const { return m_widget != nullptr; }
};

// An animation control: opens a clip and plays it in the background. Clips are not decoded
// here: the control shows an empty, transparent area, and Open reports whether the file exists.
class CAnimateCtrl : public CWnd
{
public:
    // Takes the place (and id) of control placeholderId of dialog, hiding the placeholder.
    BOOL Create(CDialog& dialog, int placeholderId);
    BOOL Open(const char* path);
    // Plays from frame first to last (-1: the end), repeat times (-1: without end).
    BOOL Play(int first, int last, int repeat);
    ~CAnimateCtrl() override;

    const std::string& clip() const { return m_clip; }
    bool playing() const { return m_playing; }

private:
    std::string m_clip;
    bool m_playing = false;
    int m_owner = 0;
};
