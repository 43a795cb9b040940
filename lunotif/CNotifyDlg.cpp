#include "CNotifyDlg.h"

#include "Library.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWidget>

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
    // Port 25 taken or no socket: the dialog opens all the same and receives nothing.
    if (m_listen.Create(CListenSocket::SmtpPort,
                        FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE, nullptr,
                        TRUE))
        m_listen.Listen(5);
    return TRUE;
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
    if (auto* edit = GetDlgItem(IDC_MESSAGE); edit && edit->GetWindowTextLength() > 0)
        text += "\r\n\r\n" + m_strMessage;
    m_strMessage = text;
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
    showText();
}

void CNotifyDlg::stopListening()
{
    m_listen.Close();
    while (!OpenSessions().empty())
        delete *OpenSessions().begin();
}
