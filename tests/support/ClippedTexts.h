// For tests of dialogs' layout (link Qt6::Widgets): the labels, check boxes, buttons and groups
// of a window that do not show their whole text at the default font.
#pragma once

#include "Desktop.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <string>
#include <vector>

// The width a control needs to show its whole text; 0 for one that shows no text.
inline int TextWidthNeeded(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text().isEmpty() ? 0 : label->sizeHint().width();
    if (auto* check = qobject_cast<QCheckBox*>(w))
        return check->text().isEmpty() ? 0 : check->sizeHint().width();
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        // The text and the button's margins and frame; not the style's least button width,
        // which narrow buttons ("+", "-") do not need.
        if (button->text().isEmpty())
            return 0;
        const int text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
        return text + button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
               2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    }
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return group->title().isEmpty() ? 0 : group->minimumSizeHint().width();
    return 0;
}

// Each control of the window with a text, as "\"text\" needs N, has M" where it is clipped;
// measured counts the controls with a text.
inline std::vector<std::string> ClippedTexts(CWnd& window, int& measured)
{
    std::vector<std::string> clipped;
    measured = 0;
    for (QWidget* w : window.widget()->findChildren<QWidget*>()) {
        const int needed = TextWidthNeeded(w);
        if (needed == 0)
            continue;
        ++measured;
        if (needed <= w->width())
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            text = group->title();
        clipped.push_back(UiQuote(text.toStdString()) + " needs " + std::to_string(needed) +
                          ", has " + std::to_string(w->width()));
    }
    return clipped;
}
