/*
 * Builds a modeless QDialog from a dialog template and takes it down, plus an animation control
 * that stands in for a placeholder control. Create and DestroyWindow both work inside UiCall and
 * treat m_widget as the sign of a live window, so a second Create or a DestroyWindow with no
 * window changes nothing. CAnimateCtrl only records its clip and whether it plays. Open checks
 * that the file exists and logs under the owning dialog's template number and the control id.
 */
#include "CModelessDialog.h"

#include "DeskInternal.h"
#include "UiThread.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>

#include <filesystem>

CModelessDialog::CModelessDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CModelessDialog::~CModelessDialog()
{
    DestroyWindow();
}

BOOL CModelessDialog::Create()
{
    return UiCall([this]() -> BOOL {
        // Already created: succeeds without building a second window.
        if (m_widget)
            return TRUE;
        auto* window = new QDialog(ownerWidget(m_pParentWnd));
        window->setModal(false);
        // On failure the window is freed and m_widget stays null, so Create can be called again.
        if (!buildControls(window)) {
            delete window;
            return FALSE;
        }
        window->setWindowTitle(toQ(m_template.caption));
        window->resize(window->minimumSize());
        // m_widget is set before OnInitDialog so the hook can reach the window and its controls.
        m_widget = window;
        OnInitDialog();
        window->show();
        UiLog("dialog " + std::to_string(m_templateId) + " shown " + UiQuote(m_template.caption));
        return TRUE;
    });
}

BOOL CModelessDialog::DestroyWindow()
{
    return UiCall([this]() -> BOOL {
        if (!m_widget)
            return FALSE;
        QWidget* window = m_widget;
        // Controls are destroyed and the pointer cleared before the window is deleted, so nothing
        // refers to the deleted window.
        destroyControls();
        m_widget = nullptr;
        delete window;
        UiLog("dialog " + std::to_string(m_templateId) + " destroyed");
        return TRUE;
    });
}

BOOL CAnimateCtrl::Create(CDialog& dialog, int placeholderId)
{
    return UiCall([&]() -> BOOL {
        CWnd* placeholder = dialog.GetDlgItem(placeholderId);
        if (!placeholder || !placeholder->widget())
            return FALSE;
        QWidget* old = placeholder->widget();
        auto* area = new QLabel(old->parentWidget());
        // Same parent and geometry as the placeholder, so the area sits exactly where the
        // placeholder was.
        area->setGeometry(old->geometry());
        area->setAttribute(Qt::WA_TranslucentBackground);
        area->setAlignment(Qt::AlignCenter);
        old->hide();
        area->show();
        DialogBuilder::initWindow(*this, area, placeholderId, ControlKind::Static, &dialog);
        // m_owner is only used to label Open's log line.
        m_owner = static_cast<int>(dialog.templateId());
        return TRUE;
    });
}

CAnimateCtrl::~CAnimateCtrl()
{
    // The area belongs to the dialog's window, which deletes it with itself.
    m_widget = nullptr;
}

BOOL CAnimateCtrl::Open(const char* path)
{
    m_clip = path ? path : "";
    std::error_code error;
    // The error_code overload makes an unreadable or missing path give false instead of throwing.
    const bool found = !m_clip.empty() && std::filesystem::is_regular_file(m_clip, error);
    UiLog("animate " + std::to_string(m_owner) + " " + std::to_string(m_id) + " open " +
          UiQuote(m_clip) + (found ? "" : " missing"));
    return found ? TRUE : FALSE;
}

BOOL CAnimateCtrl::Play(int, int, int)
{
    // The frame range and repeat count are ignored; the control plays whenever a clip path is set,
    // even one Open reported missing.
    m_playing = !m_clip.empty();
    return m_playing ? TRUE : FALSE;
}
