// Shared by the layer's own sources only: Qt conversions, the builder of template controls and
// the runner of scripted answers.
#pragma once

#include "CDialog.h"
#include "DeskResources.h"
#include "UiScript.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>

class QKeyEvent;
class QWidget;

inline QString toQ(const char* text) { return text ? QString::fromUtf8(text) : QString(); }
inline QString toQ(const WCHAR* text)
{
    return text ? QString::fromUtf16(text) : QString();
}
inline QString toQ(const std::string& text) { return QString::fromUtf8(text.data(), text.size()); }
inline std::string fromQ(const QString& text) { return text.toUtf8().toStdString(); }

// A static text's mnemonic marker "&" is not shown ("&&" shows one "&"), as on Windows.
inline QString labelText(const QString& text)
{
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// The window of a modal dialog or sheet: Escape and the close button are its Cancel command.
class ModalWindow : public QDialog
{
public:
    ModalWindow(std::function<void()> cancel, QWidget* owner)
        : QDialog(owner), m_cancel(std::move(cancel))
    {
    }
    void reject() override { m_cancel(); }
    void finish(int result) { QDialog::done(result); }

protected:
    // The help key: the UI thread's message-filter hooks first, then the Help button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_cancel;
};

// Marks button as its window's Help button when id is IDHELP or ID_HELP (the two ids a Help
// button has), for the help key.
void markHelpButton(QWidget* button, int id);

// The layer's window object of a widget; null when there is none.
CWnd* UiWindowOfWidget(const QWidget* widget);

// Makes the control objects and widgets of a template inside container.
class DialogBuilder
{
public:
    static void build(CDialog& dialog, QWidget* container);
    static void initWindow(CWnd& wnd, QWidget* widget, int id, ControlKind kind, CWnd* parent);
};

// Writes the state of every control of dialog (owner names the window in the log).
void logControlStates(unsigned owner, const CDialog& dialog);

// Applies a step that addresses a control; false when it does not fit the control.
bool applyControlStep(CWnd& control, const UiStep& step);

// The widget a new top window of the layer is owned by: the parent's, else the active modal
// window's (so boxes stay above the dialog that asked for them), else none.
QWidget* ownerWidget(CWnd* parent);

// Runs the answer for key on a window once its loop is running: each step through apply
// (which returns false for a step that does not fit), stopping when ended() says so; cancels
// and records the window when nothing answers it or it is still up after its steps.
void runAnswerLater(QWidget* window, const std::string& key, std::function<bool()> ended,
                    std::function<bool(const UiStep&)> apply, std::function<void()> cancel);
