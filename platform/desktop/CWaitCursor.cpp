/*
 * Shows the wait cursor over the application until Restore or destruction, running each cursor
 * change on the UI thread through UiRun and logging it.
 */
#include "CWaitCursor.h"

#include "UiScript.h"
#include "UiThread.h"

#include <QApplication>
#include <QCursor>

CWaitCursor::CWaitCursor()
{
    UiRun([] { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); });
    UiLog("cursor wait");
}

CWaitCursor::~CWaitCursor()
{
    Restore();
}

void CWaitCursor::Restore()
{
    UiRun([] {
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    });
    UiLog("cursor restored");
}
