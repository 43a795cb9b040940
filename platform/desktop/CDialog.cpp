/*
 * Builds a modal dialog's Qt widgets from its template and sends their signals back to the dialog
 * as command codes. DoModal loads the template, lets DialogBuilder make one CWnd and one widget
 * per control and runs OnInitDialog. It then queues a scripted answer, which runAnswerLater
 * replays as steps through applyControlStep inside the window's event loop. Widget signals and
 * focus changes reach OnCommand through dispatchCommand. EndDialog sets m_ended and the result,
 * which both the step runner and DoModal read, and the DDX functions move values between controls
 * and members in the direction UpdateData asks for.
 */
#include "CDialog.h"

#include "CListCtrl.h"
#include "DeskInternal.h"
#include "DeskResources.h"
#include "UiThread.h"
#include "WindowMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>
#include <QTreeView>

namespace
{

// Dialog units to pixels, for the 8-point font the templates are laid out for.
QRect placeOf(const ControlTemplate& c)
{
    // Example: a control at x 20, y 16, sized 40 by 8 units becomes x 30, y 26, sized 60 by 13
    // pixels; integer division drops fractions.
    return QRect(c.x * 3 / 2, c.y * 13 / 8, c.width * 3 / 2, c.height * 13 / 8);
}

// Sends EN_SETFOCUS / EN_KILLFOCUS (CBN_ for combo boxes) of a control to its dialog.
class FocusWatch : public QObject
{
public:
    FocusWatch(int id, bool combo, QObject* parent)
        : QObject(parent), m_id(id), m_combo(combo)
    {
    }
    // Set by the builder before the filter is installed; it takes the control id and the
    // notification code.
    std::function<void(UINT, UINT)> send;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The focus going with its window (another window activated, the dialog closing) is
        // not a move between controls.
        bool focusEvent = event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
        Qt::FocusReason reason =
            focusEvent ? static_cast<QFocusEvent*>(event)->reason() : Qt::OtherFocusReason;
        // Focus lost to a window switch or a popup is not reported, so a control whose popup opens
        // keeps its focus as far as the dialog knows.
        bool between = focusEvent && reason != Qt::ActiveWindowFocusReason &&
                       reason != Qt::PopupFocusReason;
        if (between && event->type() == QEvent::FocusIn)
            send(m_id, m_combo ? CBN_SETFOCUS : EN_SETFOCUS);
        else if (between)
            send(m_id, m_combo ? CBN_KILLFOCUS : EN_KILLFOCUS);
        // The event is passed on, not consumed, so the control still handles its own focus change.
        return QObject::eventFilter(watched, event);
    }

private:
    int m_id;
    bool m_combo;
};

// Icon, Static and Group controls, and any other kind, get a plain CStatic object.
std::unique_ptr<CWnd> makeControl(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Edit:
    case ControlKind::MultiEdit:
        return std::make_unique<CEdit>();
    case ControlKind::Check:
    case ControlKind::Button:
        return std::make_unique<CButton>();
    case ControlKind::Combo:
        return std::make_unique<CComboBox>();
    case ControlKind::List:
        return std::make_unique<CListCtrl>();
    default:
        return std::make_unique<CStatic>();
    }
}

} // namespace

// The multi-line edit's limit: a user's typing or paste that would pass the limit (or the
// longer text code has set) is cut back to it at the place it was inserted.
static void bindMultiLineLimit(QPlainTextEdit* edit, std::function<void()> changed)
{
    // Shared by both connections: the position and added length of the last edit, recorded before
    // textChanged fires.
    auto lastInsert = std::make_shared<std::pair<int, int>>(0, 0);
    QObject::connect(edit->document(), &QTextDocument::contentsChange, edit,
                     [lastInsert](int pos, int, int added) { *lastInsert = {pos, added}; });
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, lastInsert, changed] {
        // Removing the excess emits textChanged again; this flag makes that inner call return with
        // no second cut and no second change report.
        if (edit->property("xnCutting").toBool())
            return;
        // A limit of 0 or less leaves the text unbounded.
        int allowed = edit->property("xnAllowed").toInt();
        int length = edit->toPlainText().size();
        if (allowed > 0 && length > allowed) {
            // Example: limit 10, text of 8, five characters pasted at 3. Length is 13, excess 3
            // and end 8, so positions 5 to 8 are cut and two pasted characters stay.
            int excess = length - allowed;
            int end = lastInsert->first + lastInsert->second;
            QTextCursor cut(edit->document());
            // Clamping keeps the cut inside the document when the excess is longer than the last
            // insertion.
            cut.setPosition(std::max(end - excess, 0));
            cut.setPosition(std::min(end, length), QTextCursor::KeepAnchor);
            edit->setProperty("xnCutting", true);
            cut.removeSelectedText();
            edit->setProperty("xnCutting", false);
        }
        // EN_CHANGE is reported once per edit, after any cut.
        changed();
    });
}

void DialogBuilder::initWindow(CWnd& wnd, QWidget* widget, int id, ControlKind kind,
                               CWnd* parent)
{
    // Fills in the widget, id, kind and owning dialog that the control's methods work through.
    wnd.m_widget = widget;
    wnd.m_id = id;
    wnd.m_kind = kind;
    wnd.m_parent = parent;
}

void DialogBuilder::build(CDialog& dialog, QWidget* container)
{
    CDialog* d = &dialog;
    for (const ControlTemplate& c : dialog.m_template.controls) {
        std::unique_ptr<CWnd> wnd = makeControl(c.kind);
        QWidget* w = nullptr;
        int id = c.id;
        // Each control's signals become dispatchCommand calls that carry its template id and a
        // notification code.
        auto send = [d, id](UINT code) { d->dispatchCommand(static_cast<UINT>(id), code); };
        switch (c.kind) {
        case ControlKind::Static:
            w = new QLabel(labelText(toQ(c.text)), container);
            break;
        case ControlKind::Group:
            w = new QGroupBox(toQ(c.text), container);
            break;
        case ControlKind::Icon: {
            auto* label = new QLabel(container);
            label->setPixmap(container->style()
                                 ->standardIcon(QStyle::SP_MessageBoxInformation)
                                 .pixmap(24, 24));
            w = label;
            break;
        }
        case ControlKind::Edit: {
            auto* e = new QLineEdit(toQ(c.text), container);
            // A template limit of 0 means 32767 characters.
            e->setMaxLength(c.limit > 0 ? c.limit : 32767);
            QObject::connect(e, &QLineEdit::textChanged, e, [send] { send(EN_CHANGE); });
            w = e;
            break;
        }
        case ControlKind::MultiEdit: {
            auto* e = new QPlainTextEdit(toQ(c.text), container);
            // The limit is kept as a widget property, which bindMultiLineLimit reads on every
            // change.
            e->setProperty("xnAllowed", c.limit);
            bindMultiLineLimit(e, [send] { send(EN_CHANGE); });
            w = e;
            break;
        }
        case ControlKind::Check: {
            auto* b = new QCheckBox(toQ(c.text), container);
            QObject::connect(b, &QAbstractButton::clicked, b, [send] { send(BN_CLICKED); });
            w = b;
            break;
        }
        case ControlKind::Button: {
            auto* b = new QPushButton(toQ(c.text), container);
            // With auto-default off, Enter presses only the button the template marks as default,
            // not whichever button has focus.
            b->setAutoDefault(false);
            b->setDefault(c.isDefault);
            markHelpButton(b, id);
            QObject::connect(b, &QAbstractButton::clicked, b, [send] { send(BN_CLICKED); });
            w = b;
            break;
        }
        case ControlKind::Combo: {
            auto* box = new QComboBox(container);
            for (const std::string& item : c.items)
                box->addItem(toQ(item));
            // The combo starts with no selection; activated fires only on a user's choice, so
            // setting the index in code sends no CBN_SELCHANGE.
            box->setCurrentIndex(-1);
            QObject::connect(box, &QComboBox::activated, box, [send] { send(CBN_SELCHANGE); });
            w = box;
            break;
        }
        case ControlKind::List:
            // The list control builds its own view from the template.
            w = static_cast<CListCtrl*>(wnd.get())->createView(c, container);
            break;
        }
        // Only edits and combo boxes send focus notifications; the watcher is parented to the
        // widget and is destroyed with it.
        if (c.kind == ControlKind::Edit || c.kind == ControlKind::MultiEdit ||
            c.kind == ControlKind::Combo) {
            auto* watch = new FocusWatch(id, c.kind == ControlKind::Combo, w);
            watch->send = [d](UINT ctl, UINT code) { d->dispatchCommand(ctl, code); };
            w->installEventFilter(watch);
        }
        QRect place = placeOf(c);
        if (c.kind == ControlKind::Combo)
            place.setHeight(std::max(w->sizeHint().height(), 12 * 13 / 8));
        w->setGeometry(place);
        w->setEnabled(!c.disabled);
        if (c.kind == ControlKind::Group)
            w->lower();
        w->show();
        initWindow(*wnd, w, id, c.kind, d);
        wnd->m_limit = c.limit;
        // IDC_STATIC controls are kept alive in m_statics but cannot be reached through
        // GetDlgItem; a repeated id replaces the earlier control object in the map.
        if (id != IDC_STATIC)
            dialog.m_controls[id] = std::move(wnd);
        else
            dialog.m_statics.push_back(std::move(wnd));
    }
    // The template's size, converted as in placeOf, becomes the least size, and DoModal opens the
    // window at that size.
    container->setMinimumSize(dialog.m_template.width * 3 / 2, dialog.m_template.height * 13 / 8);
}

// Logs one line per reachable control in template order: owner, id, kind and enabled state, then
// check state, combo index or list rows and selection, then the quoted text.
void logControlStates(unsigned owner, const CDialog& dialog)
{
    for (int id : dialog.controlIds()) {
        CWnd* c = dialog.GetDlgItem(id);
        std::string line = "state " + std::to_string(owner) + " " + std::to_string(id) + " " +
                           controlKindName(c->kind()) +
                           (c->IsWindowEnabled() ? " enabled" : " disabled");
        if (c->kind() == ControlKind::Check)
            line += static_cast<CButton*>(c)->GetCheck() ? " on" : " off";
        if (c->kind() == ControlKind::Combo)
            line += " #" + std::to_string(static_cast<CComboBox*>(c)->GetCurSel());
        if (c->kind() == ControlKind::List)
            line += " rows " + std::to_string(static_cast<CListCtrl*>(c)->GetItemCount()) +
                    " selected " +
                    std::to_string(static_cast<CListCtrl*>(c)->GetNextItem(-1, LVNI_SELECTED));
        UiLog(line + " " + UiQuote(c->GetWindowTextUtf8()));
    }
}

bool applyControlStep(CWnd& control, const UiStep& step)
{
    // A hidden or disabled widget refuses every step, as a person could not use it either.
    QWidget* w = control.widget();
    if (!w || !w->isEnabled() || !w->isVisible())
        return false;
    if (step.verb == "set") {
        // set replaces the text as typing would, by selecting all and inserting, so the length
        // limits, change and focus notifications all apply.
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setFocus(Qt::OtherFocusReason);
            e->selectAll();
            e->insert(toQ(step.text));
            return true;
        }
        if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            p->setFocus(Qt::OtherFocusReason);
            p->selectAll();
            p->insertPlainText(toQ(step.text));
            return true;
        }
        return false;
    }
    if (step.verb == "check" || step.verb == "click") {
        auto* b = qobject_cast<QAbstractButton*>(w);
        if (!b)
            return false;
        // check clicks only when the state differs, so asking for the current state sends no
        // BN_CLICKED; click always clicks.
        if (step.verb == "click" || b->isChecked() != (step.value != 0))
            b->click();
        return true;
    }
    if (step.verb == "choose") {
        auto* box = qobject_cast<QComboBox*>(w);
        if (!box || step.value < 0 || step.value >= box->count())
            return false;
        // setCurrentIndex does not emit activated, so it is emitted here to produce CBN_SELCHANGE.
        box->setCurrentIndex(step.value);
        Q_EMIT box->activated(step.value);
        return true;
    }
    if (step.verb == "focus") {
        // Tab is a move between controls, so FocusWatch reports it.
        w->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (step.verb == "key") {
        // Delivered where the user's press would land; a key the control does not take goes
        // on to its window, as a real one does.
        if (step.value != VK_F1)
            return false;
        // Only F1 gets this far; it is sent as a press followed by a release.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
        // What the press posted arrives before the next step, as it would before a person's
        // next action.
        QCoreApplication::sendPostedEvents();
        return true;
    }
    if (step.verb == "select" || step.verb == "label" || step.verb == "column") {
        if (control.kind() != ControlKind::List)
            return false;
        auto& list = static_cast<CListCtrl&>(control);
        // column steps are bounded by the column count, and select and label steps by the row
        // count.
        if (step.value < 0 ||
            step.value >= (step.verb == "column" ? list.columnCount() : list.GetItemCount()))
            return false;
        if (step.verb == "select")
            list.userSelect(step.value);
        else if (step.verb == "label")
            list.userEditLabel(step.value, step.text);
        else
            list.userColumnClick(step.value);
        return true;
    }
    return false;
}

QWidget* ownerWidget(CWnd* parent)
{
    // The owner is the parent's top-level window; with no parent widget it is whatever modal
    // window is active, which may be none.
    if (parent && parent->widget())
        return parent->widget()->window();
    return QApplication::activeModalWidget();
}

void runAnswerLater(QWidget* window, const std::string& key, std::function<bool()> ended,
                    std::function<bool(const UiStep&)> apply, std::function<void()> abandon)
{
    // With zero delay and the window as context, the answer runs once the window's event loop is
    // running, and is dropped if the window is deleted first.
    QTimer::singleShot(0, window, [key, ended, apply, abandon] {
        UiAnswer answer;
        // Taken before any step and passed to UiRecordLeftUp if the steps leave the window open.
        const size_t boxesBefore = UiAnsweredBoxCount();
        // With no answer the window is left for a person, except in unattended runs, where it is
        // logged, recorded and abandoned.
        if (!UiTakeAnswer(key, answer)) {
            if (UiUnattended()) {
                UiLog("unanswered " + key);
                UiRecordUnanswered(key);
                abandon();
            }
            return;
        }
        for (const UiStep& step : answer.steps) {
            // Once the window has ended, the first leftover step is logged and the rest are
            // skipped.
            if (ended()) {
                UiLog("step " + key + " " + step.verb + " after the window ended");
                break;
            }
            std::string what = step.verb;
            if (step.id)
                what += " " + std::to_string(step.id);
            // The log line carries the number only for verbs that use it, and quoted text only for
            // verbs that take text.
            if (step.verb == "choose" || step.verb == "select" || step.verb == "page" ||
                step.verb == "check" || step.verb == "label" || step.verb == "column" ||
                step.verb == "key")
                what += " " + std::to_string(step.value);
            if (step.verb == "set" || step.verb == "path" || step.verb == "label")
                what += " " + UiQuote(step.text);
            UiLog("step " + key + " " + what);
            if (!apply(step))
                UiLog("step " + key + " " + what + " refused");
        }
        // Steps that leave the window open count as unanswered, and the window is then abandoned.
        if (!ended()) {
            UiLog("unanswered " + key + " after its steps");
            UiRecordUnanswered(key);
            UiRecordLeftUp(key, boxesBefore);
            abandon();
        }
    });
}

void DDX_Text(CDataExchange* dx, int id, std::string& value)
{
    // A missing control is skipped; saving reads the control's text into value, and loading writes
    // value into the control.
    CWnd* c = dx->m_pDlgWnd->GetDlgItem(id);
    if (!c)
        return;
    if (dx->m_bSaveAndValidate)
        value = c->GetWindowTextUtf8();
    else
        c->SetWindowText(value.c_str());
}

void DDX_Text(CDataExchange* dx, int id, std::u16string& value)
{
    CWnd* c = dx->m_pDlgWnd->GetDlgItem(id);
    if (!c)
        return;
    if (dx->m_bSaveAndValidate)
        value = c->GetWindowTextUtf16();
    else
        c->SetWindowText(value.c_str());
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    // The id must name a button control.
    auto* c = static_cast<CButton*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!c)
        return;
    if (dx->m_bSaveAndValidate)
        value = c->GetCheck();
    else
        c->SetCheck(value);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    auto* c = static_cast<CComboBox*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!c)
        return;
    if (dx->m_bSaveAndValidate)
        index = c->GetCurSel();
    else
        c->SetCurSel(index);
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent)
{
}

CDialog::~CDialog()
{
    destroyControls();
}

bool CDialog::buildControls(QWidget* container)
{
    std::string error;
    // The template comes from the current resource module; a missing or unreadable one is logged
    // and nothing is built.
    if (!LoadDialogTemplate(AfxGetResourceHandle(), m_templateId, m_template, error)) {
        UiLog("dialog " + std::to_string(m_templateId) + " failed: " + error);
        return false;
    }
    DialogBuilder::build(*this, container);
    return true;
}

void CDialog::destroyControls()
{
    // From here on, dispatchCommand drops every command except IDCANCEL.
    m_controls.clear();
    m_statics.clear();
}

std::vector<int> CDialog::controlIds() const
{
    // Ids come in template order, skipping IDC_STATIC and any id with no control object.
    std::vector<int> ids;
    for (const ControlTemplate& c : m_template.controls) {
        if (m_controls.count(c.id))
            ids.push_back(c.id);
    }
    return ids;
}

void CDialog::dispatchCommand(UINT id, UINT code)
{
    // Widgets outlive their control objects briefly while a window is taken down.
    if (!m_controls.empty() || id == IDCANCEL)
        OnCommand(id, code);
}

INT_PTR CDialog::DoModal()
{
    // With no user interface the call returns -1 at once, as for a dialog that could not be shown.
    if (!UiAvailable())
        return -1;
    return UiCall([this]() -> INT_PTR {
        // Both are reset on each call, so the same object can be shown again; ending without a
        // choice gives IDCANCEL.
        m_ended = false;
        m_result = IDCANCEL;
        std::string key = "dialog " + std::to_string(m_templateId);
        // The callback given to the window dispatches IDCANCEL as a clicked button, so it reaches
        // OnCancel through OnCommand.
        auto* window = new ModalWindow([this] { dispatchCommand(IDCANCEL, BN_CLICKED); },
                                        ownerWidget(m_pParentWnd));
        if (!buildControls(window)) {
            delete window;
            return -1;
        }
        window->setWindowTitle(toQ(m_template.caption));
        window->resize(window->minimumSize());
        // m_widget is set before OnInitDialog, so an EndDialog made from there finds the window.
        m_widget = window;
        OnInitDialog();
        UiLog(key + " shown " + UiQuote(m_template.caption));
        logControlStates(m_templateId, *this);
        int result = IDCANCEL;
        // A dialog ended during OnInitDialog never runs its event loop, and the result it set is
        // returned.
        if (!m_ended) {
            runAnswerLater(
                window, key, [this] { return m_ended; },
                [this](const UiStep& step) {
                    if (step.verb == "call") {
                        step.call(*this);
                        return true;
                    }
                    if (step.verb == "state") {
                        logControlStates(m_templateId, *this);
                        return true;
                    }
                    // The window's close box (or Escape), as a person closes it.
                    if (step.verb == "cancel") {
                        dispatchCommand(IDCANCEL, BN_CLICKED);
                        return true;
                    }
                    CWnd* c = GetDlgItem(step.id);
                    return c && applyControlStep(*c, step);
                },
                // Nobody answered: the dialog ends as one that could not be shown, without its
                // Cancel hooks (no person cancelled anything).
                [this] { EndDialog(-1); });
            // exec blocks in the window's own event loop, inside which the queued answer runs.
            window->exec();
        }
        result = m_result;
        logControlStates(m_templateId, *this);
        UiLog(key + " ended " + std::to_string(result));
        // Controls are destroyed and m_widget is cleared before the window is deleted, so later
        // commands and EndDialog no longer reach it.
        destroyControls();
        m_widget = nullptr;
        delete window;
        return result;
    });
}

void CDialog::EndDialog(int result)
{
    // DoModal and the step runner test m_ended, so it is set even when no window is running.
    m_ended = true;
    m_result = result;
    if (auto* window = dynamic_cast<ModalWindow*>(m_widget))
        window->finish(result);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed exchange keeps the dialog open.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnCommand(UINT id, UINT code)
{
    // Only clicks on IDOK and IDCANCEL are handled here; other codes and ids return FALSE, leaving
    // them to a derived class.
    if (code != BN_CLICKED)
        return FALSE;
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

BOOL CDialog::OnNotify(UINT, int, NMLISTVIEW*)
{
    return FALSE;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    // FALSE loads member values into the controls and TRUE saves them back; any failed exchange
    // fails the whole update.
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.failed() ? FALSE : TRUE;
}

CWnd* CDialog::GetDlgItem(int id) const
{
    // Returns null for unknown ids and for IDC_STATIC controls.
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second.get();
}

void CDialog::SetDlgItemText(int id, const char* text)
{
    if (CWnd* c = GetDlgItem(id))
        c->SetWindowText(text);
}

void CDialog::SetDlgItemText(int id, const WCHAR* text)
{
    if (CWnd* c = GetDlgItem(id))
        c->SetWindowText(text);
}

std::string CDialog::GetDlgItemTextUtf8(int id) const
{
    CWnd* c = GetDlgItem(id);
    return c ? c->GetWindowTextUtf8() : std::string();
}

void CDialog::CheckDlgButton(int id, UINT check)
{
    // Ids of controls that are not buttons are ignored.
    if (auto* c = dynamic_cast<CButton*>(GetDlgItem(id)))
        c->SetCheck(static_cast<int>(check));
}

UINT CDialog::IsDlgButtonChecked(int id) const
{
    auto* c = dynamic_cast<CButton*>(GetDlgItem(id));
    return c ? static_cast<UINT>(c->GetCheck()) : 0u;
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    // A null control does nothing.
    if (control)
        control->SetFocus();
}
