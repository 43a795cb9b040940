// The job list's main window: menu, toolbar, status bar and the job list view.
#pragma once

#include "CFrameWnd.h"
#include "CLujobsView.h"

class CLujobsDoc;

class CMainFrame : public CFrameWnd
{
public:
    explicit CMainFrame(CLujobsDoc& document);
    ~CMainFrame() override;

    BOOL Create();
    // The document has been opened: the view's rows and the title.
    void OnDocumentOpened();
    BOOL OnCommand(UINT id) override;
    void CheckShowAllUsers(bool on);
    void LogState() override;

    CLujobsView& GetView() { return m_view; }

private:
    CLujobsDoc& m_document;
    CLujobsView m_view;
};
