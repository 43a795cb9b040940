/*
 * Shows Windows-style message boxes with QMessageBox. buttonsOf and iconOf turn the MB_ style bits
 * into Qt buttons and an icon. UiMessageBox builds and runs the box inside UiCall, then maps the
 * clicked button back to its ID answer. When there is no UI, or the script hook ends the box
 * unanswered, the answer is 0 and the box is logged; reportUnseenBox also writes it to standard
 * error unless UiReportUnseenBoxes turned that off. The other entry points only convert text and
 * fill in the message id or caption.
 */
#include "MessageBox.h"

#include "DeskInternal.h"
#include "UiThread.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <cstdio>
#include <map>
#include <vector>

namespace
{

// One button of a box: the answer it returns, its label with an & mnemonic, and its Qt role.
struct BoxButton {
    int id;
    const char* text;
    QMessageBox::ButtonRole role;
};

std::vector<BoxButton> buttonsOf(UINT type)
{
    const BoxButton ok{IDOK, "OK", QMessageBox::AcceptRole};
    const BoxButton cancel{IDCANCEL, "Cancel", QMessageBox::RejectRole};
    const BoxButton yes{IDYES, "&Yes", QMessageBox::YesRole};
    const BoxButton no{IDNO, "&No", QMessageBox::NoRole};
    const BoxButton abort{IDABORT, "&Abort", QMessageBox::RejectRole};
    const BoxButton retry{IDRETRY, "&Retry", QMessageBox::AcceptRole};
    const BoxButton ignore{IDIGNORE, "&Ignore", QMessageBox::AcceptRole};
    // Any button style not listed here, MB_OK included, gives a single OK button.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {ok, cancel};
    case MB_ABORTRETRYIGNORE:
        return {abort, retry, ignore};
    case MB_YESNOCANCEL:
        return {yes, no, cancel};
    case MB_YESNO:
        return {yes, no};
    case MB_RETRYCANCEL:
        return {retry, cancel};
    default:
        return {ok};
    }
}

QMessageBox::Icon iconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONSTOP:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The answer of a box that is closed rather than answered: Cancel, else No, else its only
// or first button.
int closingAnswer(const std::vector<BoxButton>& buttons)
{
    // Cancel is tried before No. For abort/retry/ignore neither is present, so IDABORT, the first
    // button, is the answer.
    for (int wanted : {IDCANCEL, IDNO}) {
        for (const BoxButton& b : buttons) {
            if (b.id == wanted)
                return wanted;
        }
    }
    // buttonsOf returns one to three buttons, so front() always has an element here.
    return buttons.front().id;
}

// Atomic because it is written by UiReportUnseenBoxes on any thread and read by callers and on the
// UI thread.
std::atomic<bool> unseenBoxesReported{true};

// A box nobody could see still tells what it says: its caption and text as one line of
// standard error, each run of blanks and line breaks made one blank.
void reportUnseenBox(const std::string& caption, const std::string& text)
{
    // For example, caption "Print" and text "Line one\n\n  two " give "Print: Line one two". A
    // leading blank adds no second space after ": ", and trailing blanks are trimmed below.
    std::string line = caption.empty() ? std::string() : caption + ": ";
    bool blank = false;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (space) {
            blank = true;
            continue;
        }
        if (blank && !line.empty() && line.back() != ' ')
            line += ' ';
        blank = false;
        line += c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

int UiMessageBox(HWND owner, UINT messageId, const char* text, const char* caption, UINT type)
{
    // A null text becomes empty, and a null caption becomes the title "Error".
    std::string body = text ? text : "";
    std::string title = caption ? caption : "Error";
    // With no UI the box is only logged as "not shown", reported, and answered 0.
    if (!UiAvailable()) {
        UiLog("msgbox " + std::to_string(messageId) + " not shown " + UiQuote(title) + " " +
              UiQuote(body));
        if (unseenBoxesReported)
            reportUnseenBox(title, body);
        return 0;
    }
    // The lambda captures everything by reference, and UiCall returns its int as the answer.
    return UiCall([&]() -> int {
        // A system-modal or topmost box has no owner widget, stays on top and is
        // application-modal.
        bool topmost = (type & (MB_SYSTEMMODAL | MB_TOPMOST)) != 0;
        QMessageBox box(topmost ? nullptr : ownerWidget(CWnd::FromHandle(owner)));
        box.setWindowTitle(toQ(title));
        box.setText(toQ(body));
        box.setIcon(iconOf(type));
        if (topmost) {
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            box.setWindowModality(Qt::ApplicationModal);
        }
        std::vector<BoxButton> buttons = buttonsOf(type);
        std::map<QAbstractButton*, int> ids;
        std::map<int, QPushButton*> byId;
        // The default-button bits shifted down by 8 give a zero-based index: 0x100 gives 1, the
        // second button. An index past the last button leaves Qt's own default in place.
        size_t defaultIndex = (type & MB_DEFMASK) >> 8;
        for (size_t i = 0; i < buttons.size(); ++i) {
            QPushButton* b = box.addButton(toQ(buttons[i].text), buttons[i].role);
            ids[b] = buttons[i].id;
            byId[buttons[i].id] = b;
            if (i == defaultIndex)
                box.setDefaultButton(b);
        }
        int closing = closingAnswer(buttons);
        // Escape is bound only to Cancel or to a lone button. For Yes/No no escape button is set.
        if (closing == IDCANCEL || buttons.size() == 1)
            box.setEscapeButton(byId[closing]);
        std::string key = "msgbox " + std::to_string(messageId);
        bool answered = false;
        bool notShown = false;
        // Any click counts, whether a script step or a person pressed the button.
        QObject::connect(&box, &QMessageBox::buttonClicked, &box,
                         [&answered](QAbstractButton*) { answered = true; });
        // The step handler accepts only "answer ID" where ID is one of this box's buttons, and
        // clicks that button. Any other step is refused.
        runAnswerLater(
            &box, key, [&answered] { return answered; },
            [&byId](const UiStep& step) {
                auto it = byId.find(step.id);
                if (step.verb != "answer" || it == byId.end())
                    return false;
                it->second->click();
                return true;
            },
            // Nobody answered: the box ends unanswered, not as a person's closing of it.
            [&box, &notShown] {
                notShown = true;
                box.done(0);
            });
        box.exec();
        auto it = ids.find(box.clickedButton());
        // Precedence: unanswered by script gives 0. A close with no recorded button gives the
        // closing answer. Otherwise the answer is the clicked button's ID.
        int answer = notShown ? 0 : it == ids.end() ? closing : it->second;
        // The answered count and the last box text feed UiRecordLeftUp.
        if (answered)
            UiRecordAnsweredBox(body);
        char style[16];
        // The style is logged in hexadecimal.
        std::snprintf(style, sizeof style, "0x%x", type);
        UiLog(key + " " + style + " " + UiQuote(title) + " " + UiQuote(body) + " answer " +
              std::to_string(answer));
        // Reported after logging, like a box shown with no UI.
        if (notShown && unseenBoxesReported)
            reportUnseenBox(title, body);
        return answer;
    });
}

void UiReportUnseenBoxes(bool report)
{
    unseenBoxesReported = report;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    return UiMessageBox(owner, 0, text, caption, type);
}

int MessageBox(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type)
{
    // A null caption stays null, so UiMessageBox titles the box "Error".
    return UiMessageBox(owner, 0, UiUtf8(text).c_str(),
                        caption ? UiUtf8(caption).c_str() : nullptr, type);
}

int AfxMessageBox(const char* text, UINT type)
{
    // No owner handle is passed, and the caption is the application name.
    return UiMessageBox(nullptr, 0, text, AfxGetAppName().c_str(), type);
}

int AfxMessageBox(const WCHAR* text, UINT type)
{
    return AfxMessageBox(UiUtf8(text).c_str(), type);
}

int AfxMessageBox(UINT id, UINT type)
{
    // The string id also becomes the message id, so the box is keyed "msgbox <id>" in scripts and
    // the log.
    return UiMessageBox(nullptr, id, AfxLoadString(id).c_str(), AfxGetAppName().c_str(), type);
}
