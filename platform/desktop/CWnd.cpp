/*
 * Maps window calls onto the Qt widget behind each CWnd, branching on the widget's concrete Qt
 * type for text, limits and selection. Every CWnd adds its address to a mutex-guarded set while it
 * lives, and a handle is that address, so FromHandle and UiWindowOfWidget only resolve objects in
 * that set. Text reads go through widgetText, and the buffer forms cut the result with copyCut.
 * The control classes act only when the widget has the matching Qt type; otherwise they do nothing
 * or return 0, CB_ERR or an empty string.
 */
#include "CWnd.h"

#include "CodePage.h"
#include "DeskInternal.h"
#include "UiThread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <mutex>
#include <set>

namespace
{

std::mutex liveLock;
// Holds the address of every CWnd between its constructor and destructor; handle lookups consult
// it under liveLock.
std::set<const CWnd*> live;

// Tries the edit, button, combo, label and group-box casts in order and falls back to the window
// title; a null widget gives an empty string.
QString widgetText(const QWidget* w)
{
    if (!w)
        return {};
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return e->toPlainText();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    return w->windowTitle();
}

// Copies units of text into buf (size units with the terminator), never splitting a character.
template <class Ch, class Str>
int copyCut(const Str& text, Ch* buf, int size)
{
    if (!buf || size <= 0)
        return 0;
    // Keeps one unit for the terminator, e.g. size 4 with "abcdef" gives n = 3.
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    if (n < text.size()) {
        if constexpr (sizeof(Ch) == 1) {
            n = Utf8Boundary(text.data(), text.size(), n);
        } else {
            // A low surrogate as the first unit left out is paired with the unit before it, so the
            // cut moves back one, e.g. size 3 with "a" plus a surrogate pair gives n = 2, then 1.
            if (n > 0 && text[n] >= 0xDC00 && text[n] <= 0xDFFF)
                --n;
        }
    }
    for (size_t i = 0; i < n; ++i)
        buf[i] = static_cast<Ch>(text[i]);
    buf[n] = 0;
    return static_cast<int>(n);
}

} // namespace

CWnd::CWnd()
{
    std::lock_guard<std::mutex> hold(liveLock);
    live.insert(this);
}

CWnd::~CWnd()
{
    std::lock_guard<std::mutex> hold(liveLock);
    // After this a handle to the destroyed window no longer resolves, unless a later CWnd gets the
    // same address.
    live.erase(this);
}

CWnd* UiWindowOfWidget(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    std::lock_guard<std::mutex> hold(liveLock);
    for (const CWnd* wnd : live) {
        if (wnd->widget() == widget)
            return const_cast<CWnd*>(wnd);
    }
    return nullptr;
}

HWND GetForegroundWindow()
{
    // Reads QApplication's active window, so it runs on the UI thread through UiCall; a Qt window
    // without a CWnd gives null.
    return UiCall([]() -> HWND {
        CWnd* wnd = UiWindowOfWidget(QApplication::activeWindow());
        return wnd ? wnd->GetSafeHwnd() : nullptr;
    });
}

LRESULT CWnd::WindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

BOOL CWnd::SetForegroundWindow()
{
    QWidget* window = m_widget ? m_widget->window() : nullptr;
    if (!window)
        return FALSE;
    // The offscreen platform stacks no windows (and says so when asked to).
    if (!UiIsOffscreen())
        window->raise();
    window->activateWindow();
    UiLog("foreground " + UiQuote(fromQ(window->windowTitle())));
    return TRUE;
}

HWND CWnd::GetSafeHwnd() const
{
    // The handle is the object's own address; FromHandle casts it back only after finding it in
    // live.
    return reinterpret_cast<HWND>(const_cast<CWnd*>(this));
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    CWnd* wnd = reinterpret_cast<CWnd*>(hwnd);
    std::lock_guard<std::mutex> hold(liveLock);
    return live.count(wnd) ? wnd : nullptr;
}

void CWnd::SetWindowText(const char* text)
{
    QString q = toQ(text);
    if (auto* e = qobject_cast<QLineEdit*>(m_widget)) {
        // Code may set more than a user may type, as on Windows.
        e->setMaxLength(std::max<int>(m_limit > 0 ? m_limit : 32767, q.size()));
        e->setText(q);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(m_widget)) {
        // Multi-line edits store the allowed count in the xnAllowed property instead, raised the
        // same way; with no limit it is the text's own length.
        p->setProperty("xnAllowed", std::max<int>(m_limit, q.size()));
        p->setPlainText(q);
    } else if (auto* b = qobject_cast<QAbstractButton*>(m_widget)) {
        b->setText(q);
    } else if (auto* l = qobject_cast<QLabel*>(m_widget)) {
        l->setText(labelText(q));
    } else if (auto* g = qobject_cast<QGroupBox*>(m_widget)) {
        g->setTitle(q);
    } else if (auto* c = qobject_cast<QComboBox*>(m_widget)) {
        int i = c->findText(q);
        if (i >= 0)
            c->setCurrentIndex(i);
    } else if (m_widget) {
        m_widget->setWindowTitle(q);
    }
}

void CWnd::SetWindowText(const WCHAR* text)
{
    SetWindowText(UiUtf8(text).c_str());
}

std::string CWnd::GetWindowTextUtf8() const
{
    return fromQ(widgetText(m_widget));
}

std::u16string CWnd::GetWindowTextUtf16() const
{
    return widgetText(m_widget).toStdU16String();
}

int CWnd::GetWindowText(char* buf, int size) const
{
    return copyCut(GetWindowTextUtf8(), buf, size);
}

int CWnd::GetWindowText(WCHAR* buf, int size) const
{
    return copyCut(GetWindowTextUtf16(), buf, size);
}

int CWnd::GetWindowTextLength() const
{
    // Counts UTF-16 units, which can differ from the UTF-8 byte count that GetWindowText(char*)
    // copies.
    return static_cast<int>(widgetText(m_widget).size());
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    if (!m_widget)
        return FALSE;
    BOOL wasDisabled = !m_widget->isEnabled();
    m_widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    return m_widget && m_widget->isEnabled();
}

BOOL CWnd::ShowWindow(int command)
{
    if (!m_widget)
        return FALSE;
    // isHidden reads the widget's own flag, so a control inside a hidden window can still report
    // visible; any command but SW_HIDE shows.
    BOOL wasVisible = !m_widget->isHidden();
    m_widget->setVisible(command != SW_HIDE);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    return m_widget && !m_widget->isHidden();
}

void CWnd::SetFocus()
{
    if (m_widget)
        m_widget->setFocus(Qt::OtherFocusReason);
}

int CButton::GetCheck() const
{
    auto* b = qobject_cast<QAbstractButton*>(m_widget);
    return b && b->isChecked() ? 1 : 0;
}

void CButton::SetCheck(int check)
{
    if (auto* b = qobject_cast<QAbstractButton*>(m_widget))
        b->setChecked(check != 0);
}

void CEdit::LimitText(int chars)
{
    m_limit = chars;
    if (auto* e = qobject_cast<QLineEdit*>(m_widget))
        e->setMaxLength(std::max<int>(chars > 0 ? chars : 32767, e->text().size()));
    else if (auto* p = qobject_cast<QPlainTextEdit*>(m_widget))
        p->setProperty("xnAllowed", std::max<int>(chars, p->toPlainText().size()));
}

void CEdit::SetSel(int start, int end)
{
    if (auto* e = qobject_cast<QLineEdit*>(m_widget)) {
        // A negative end means the text's end, e.g. (2, -1) on "abcdef" selects 4 characters from
        // 2; multi-line edits are left alone.
        if (start == 0 && end == -1)
            e->selectAll();
        else
            e->setSelection(start, (end < 0 ? e->text().size() : end) - start);
    }
}

void CEdit::SetReadOnly(BOOL readOnly)
{
    if (auto* e = qobject_cast<QLineEdit*>(m_widget))
        e->setReadOnly(readOnly);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(m_widget))
        p->setReadOnly(readOnly);
}

int CComboBox::GetCurSel() const
{
    auto* c = qobject_cast<QComboBox*>(m_widget);
    return c && c->currentIndex() >= 0 ? c->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    auto* c = qobject_cast<QComboBox*>(m_widget);
    if (!c)
        return CB_ERR;
    // An out-of-range index, such as -1, clears the selection and reports CB_ERR.
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        return CB_ERR;
    }
    c->setCurrentIndex(index);
    return index;
}

int CComboBox::GetCount() const
{
    auto* c = qobject_cast<QComboBox*>(m_widget);
    return c ? c->count() : 0;
}

int CComboBox::AddString(const char* text)
{
    auto* c = qobject_cast<QComboBox*>(m_widget);
    if (!c)
        return CB_ERR;
    // Qt makes the first item added to an empty list current, so the earlier index is saved to
    // undo that.
    int current = c->currentIndex();
    c->addItem(toQ(text));
    // A list that gains its first item shows no selection until one is made.
    if (current < 0)
        c->setCurrentIndex(-1);
    return c->count() - 1;
}

int CComboBox::AddString(const WCHAR* text)
{
    return AddString(UiUtf8(text).c_str());
}

std::string CComboBox::GetLBTextUtf8(int index) const
{
    auto* c = qobject_cast<QComboBox*>(m_widget);
    return c && index >= 0 && index < c->count() ? fromQ(c->itemText(index)) : std::string();
}

void CComboBox::ResetContent()
{
    if (auto* c = qobject_cast<QComboBox*>(m_widget))
        c->clear();
}
