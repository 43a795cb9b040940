#include "CNotifyDlg.h"

#include "Library.h"
#include "WinSock.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace
{

// A string of the resource library, loaded for this call only.
std::string resourceString(UINT id)
{
    HMODULE module = LoadLibrary("xnresrc.dll");
    if (!module)
        return "";
    char text[1024];
    LoadString(module, id, text, sizeof text);
    FreeLibrary(module);
    return text;
}

// The edit control shows "\n" line ends; the message text keeps the mail's "\r\n".
std::string withoutCarriageReturns(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    }
    return out;
}

} // namespace

CNotifyDlg::CNotifyDlg(std::string helpPath, CWnd* parent)
    : CDialog(IDD, parent), m_strMessage(resourceString(224)), m_helpPath(std::move(helpPath)),
      m_listen(this)
{
}

CNotifyDlg::~CNotifyDlg()
{
    UiRun([this] { stopListening(); });
}

void CNotifyDlg::DoDataExchange(CDataExchange* dx)
{
    // The edit shows the text; the message text itself is only ever set by the dialog's code.
    if (!dx->m_bSaveAndValidate)
        showText();
}

BOOL CNotifyDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(IDC_MESSAGE)))
        edit->SetReadOnly(TRUE);
    // No maximising or sizing: the window keeps its template's size.
    if (QWidget* window = widget()) {
        window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        window->setFixedSize(window->size());
    }
    m_strHideItem = AfxLoadString(225); // the program's own string
    addHideItem();
    // Port 25 taken or not allowed: the dialog opens all the same and says why nothing arrives.
    if (!m_listen.Create(CListenSocket::SmtpPort,
                         FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE, nullptr,
                         TRUE) ||
        !m_listen.Listen(5)) {
        reportNoPort(WSAGetLastError());
        m_listen.Close();
    }
    // Sessions silent or open for too long go, and a pause of accepting ends, at the next tick.
    if (QWidget* window = widget()) {
        const auto idle = IdleTimeout();
        const auto lifetime = SessionLifetime();
        auto tick =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::min(idle, lifetime) / 4);
        tick = std::clamp(tick, std::chrono::milliseconds(50), std::chrono::milliseconds(5000));
        m_sweep = new QTimer(window);
        QObject::connect(m_sweep, &QTimer::timeout, window, [this, idle, lifetime] {
            CloseExpiredSessions(idle, lifetime);
            m_listen.Resume();
        });
        m_sweep->start(tick);
    }
    return TRUE;
}

void CNotifyDlg::addHideItem()
{
    QWidget* window = widget();
    if (!window || m_strHideItem.empty())
        return;
    auto* hide = new QAction(QString::fromStdString(m_strHideItem), window);
    QObject::connect(hide, &QAction::triggered, window, [this] { OnSysCommand(IDM_HIDE); });
    window->addAction(hide);
    window->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The message area fills most of the window: its own menu offers the item too.
    if (auto* edit = GetDlgItem(IDC_MESSAGE)) {
        if (auto* view = qobject_cast<QPlainTextEdit*>(edit->widget())) {
            view->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(view, &QWidget::customContextMenuRequested, view,
                             [view, hide](const QPoint& at) {
                                 std::unique_ptr<QMenu> menu(view->createStandardContextMenu());
                                 menu->addSeparator();
                                 menu->addAction(hide);
                                 menu->exec(view->mapToGlobal(at));
                             });
        }
    }
}

void CNotifyDlg::reportNoPort(int error)
{
    const char* why = error == WSAEADDRINUSE ? "another program holds it"
                      : error == WSAEACCES   ? "this user may not bind it"
                                             : "the network refused it";
    char text[1024] = "";
    std::snprintf(text, sizeof text, AfxLoadString(226).c_str(), why);
    m_strMessage = text;
    m_entries.clear();
    m_droppedNote.clear();
    showText();
    std::fprintf(stderr, "lunotif: %s\n", text);
}

BOOL CNotifyDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDHELP && code == BN_CLICKED) {
        WinHelp(GetSafeHwnd(), m_helpPath.c_str(), HELP_CONTEXT, HelpContext);
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

// OK clears the messages and minimises the window; the receiver keeps listening.
void CNotifyDlg::OnOK()
{
    clearText();
    if (QWidget* window = widget())
        window->showMinimized();
}

// The close box: only a confirmed close ends the receiver.
void CNotifyDlg::OnCancel()
{
    std::string question = resourceString(223);
    std::string caption = resourceString(220);
    if (UiMessageBox(GetSafeHwnd(), 223, question.c_str(), caption.c_str(),
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    stopListening();
    EndDialog(IDCANCEL);
}

void CNotifyDlg::OnSysCommand(UINT id)
{
    if (id > 31)
        return;
    clearText();
    // Hidden, not ended: QDialog's own hide would end the dialog's run.
    if (QWidget* window = widget())
        window->QWidget::setVisible(false);
}

void CNotifyDlg::AddMessage(const std::string& body)
{
    std::string text = body;
    if (auto* edit = GetDlgItem(IDC_MESSAGE); edit && edit->GetWindowTextLength() > 0) {
        // The text shown before, without a note of dropped messages, is one entry or more.
        std::string older = m_strMessage.substr(0, m_strMessage.size() - m_droppedNote.size());
        if (m_entries.empty())
            m_entries.push_back(older.size());
        text += "\r\n\r\n" + older;
    } else {
        m_entries.clear();
        m_droppedNote.clear();
    }
    m_entries.insert(m_entries.begin(), body.size());
    // The newest messages stay, up to the bound; the oldest go whole.
    size_t kept = text.size();
    while (kept > MaxShownText && m_entries.size() > 1) {
        kept -= m_entries.back() + 4;
        m_entries.pop_back();
        m_droppedNote = "\r\n\r\n" + AfxLoadString(227);
    }
    text.resize(kept);
    m_strMessage = text + m_droppedNote;
    showText();
    if (QWidget* window = widget())
        window->showNormal();
}

void CNotifyDlg::ShowMessages()
{
    if (QWidget* window = widget()) {
        window->show();
        window->raise();
    }
}

void CNotifyDlg::showText()
{
    CWnd* edit = GetDlgItem(IDC_MESSAGE);
    if (!edit)
        return;
    edit->SetWindowText(withoutCarriageReturns(m_strMessage).c_str());
    // A selection (as an edit may select all of a new text) gives way to the caret at the end.
    if (auto* view = qobject_cast<QPlainTextEdit*>(edit->widget());
        view && view->textCursor().hasSelection()) {
        view->moveCursor(QTextCursor::End);
        view->ensureCursorVisible();
    }
}

void CNotifyDlg::clearText()
{
    m_strMessage.clear();
    m_entries.clear();
    m_droppedNote.clear();
    showText();
}

void CNotifyDlg::stopListening()
{
    delete m_sweep;
    m_sweep = nullptr;
    m_listen.Close();
    while (!OpenSessions().empty())
        delete *OpenSessions().begin();
}
