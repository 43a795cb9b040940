/*
 * Saves the top-level window around a CWnd's widget as a PNG file. It returns false when there is
 * no widget or the save fails.
 */
#include "Desktop.h"

#include <QPixmap>
#include <QWidget>

bool UiGrabWindow(CWnd& wnd, const std::string& path)
{
    return UiCall([&]() -> bool {
        QWidget* w = wnd.widget();
        return w && w->window()->grab().save(QString::fromUtf8(path.c_str()), "PNG");
    });
}
