/*
 * Runs a tabbed property sheet modally: a tab bar over a stack holding one empty area per page,
 * with OK, Cancel and, depending on flags, Apply and Help buttons. DoModal loads every page's
 * template up front only to title its tab and size its area. A page's controls are built the first
 * time it is activated, which sets m_area and runs its OnInitDialog. Tab changes go through the
 * tab bar's currentChanged handler, which asks the current page's OnKillActive and then activate,
 * and moves the tab back if either refuses. Buttons and script steps both end in OnCommand, which
 * closes the sheet through endWith; afterwards every page's controls and the buttons are torn
 * down.
 */
#include "CPropertySheet.h"

#include "DeskInternal.h"
#include "UiThread.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace
{

// A sheet's window with its tab bar and page area.
class SheetWindow : public ModalWindow
{
public:
    using ModalWindow::ModalWindow;
    QTabBar* tabs = nullptr;
    QStackedWidget* stack = nullptr;
};

} // namespace

CPropertyPage::CPropertyPage(UINT templateId) : CDialog(templateId) {}

// By default a page accepts activation; activate ignores the returned value.
BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    // Leaving a page saves its controls through UpdateData(TRUE); FALSE keeps the page, blocking
    // both a tab switch and OK.
    return UpdateData(TRUE);
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : m_caption(caption ? caption : ""), m_pParentWnd(parent), m_firstPage(selectPage)
{
}

// The wide caption is converted to UTF-8 and handed to the narrow constructor.
CPropertySheet::CPropertySheet(const WCHAR* caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(UiUtf8(caption).c_str(), parent, selectPage)
{
}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::AddPage(CPropertyPage* page)
{
    // The sheet keeps only the pointer; it does not delete its pages.
    page->m_sheet = this;
    m_pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    // Out of range, including -1, gives null, so GetActivePage is null before the first
    // activation.
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_active);
}

CWnd* CPropertySheet::GetDlgItem(int id) const
{
    // Holds only the sheet's own buttons; controls of a page are looked up on that page.
    auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second.get();
}

bool CPropertySheet::activate(int index)
{
    CPropertyPage* page = GetPage(index);
    auto* window = static_cast<SheetWindow*>(m_widget);
    if (!page || !window)
        return false;
    // A set m_area marks a page as built, so later activations only switch to it.
    if (!page->m_area) {
        page->m_area = window->stack->widget(index);
        if (!page->buildControls(page->m_area))
            return false;
        page->m_widget = page->m_area;
        page->OnInitDialog();
    }
    window->stack->setCurrentIndex(index);
    {
        // Signals are blocked so setting the tab does not re-enter the currentChanged handler and
        // activate again.
        QSignalBlocker quiet(window->tabs);
        window->tabs->setCurrentIndex(index);
    }
    m_active = index;
    // Help is enabled for each page by its own PSP_HASHELP flag.
    if (CWnd* help = GetDlgItem(IDHELP))
        help->EnableWindow((page->m_psp.dwFlags & PSP_HASHELP) != 0);
    page->OnSetActive();
    return true;
}

BOOL CPropertySheet::SetActivePage(int index)
{
    auto* window = static_cast<SheetWindow*>(m_widget);
    if (!window || !GetPage(index))
        return FALSE;
    // Goes through the tab bar so the same checks as a user's click apply; the result tells
    // whether the switch happened, and the current index gives TRUE with no change.
    if (index != m_active)
        window->tabs->setCurrentIndex(index);
    return m_active == index;
}

BOOL CPropertySheet::OnInitDialog()
{
    // A first page out of range falls back to page 0: selectPage 5 with three pages opens the
    // first.
    return activate(static_cast<int>(m_firstPage) < GetPageCount() ? static_cast<int>(m_firstPage)
                                                                   : 0);
}

void CPropertySheet::endWith(int result)
{
    // m_ended lets DoModal skip the modal loop when OnInitDialog already ended the sheet, and
    // stops the scripted answers.
    m_ended = true;
    m_result = result;
    // Without a window only the result is recorded.
    if (auto* window = static_cast<SheetWindow*>(m_widget))
        window->finish(result);
}

void CPropertySheet::EndDialog(int result)
{
    endWith(result);
}

BOOL CPropertySheet::OnCommand(UINT id, UINT code)
{
    if (code != BN_CLICKED)
        return FALSE;
    switch (id) {
    case IDOK: {
        CPropertyPage* page = GetActivePage();
        // If the active page refuses to be left, OK leaves the sheet open but still counts as
        // handled.
        if (page && !page->OnKillActive())
            return TRUE;
        // Only pages that were built get OnOK; the same holds for OnCancel below.
        for (CPropertyPage* p : m_pages) {
            if (p->m_area)
                p->OnOK();
        }
        endWith(IDOK);
        return TRUE;
    }
    case IDCANCEL:
        for (CPropertyPage* p : m_pages) {
            if (p->m_area)
                p->OnCancel();
        }
        endWith(IDCANCEL);
        return TRUE;
    case IDHELP:
        OnHelp();
        return TRUE;
    case ID_APPLY_NOW:
        if (CPropertyPage* page = GetActivePage())
            page->OnKillActive();
        return TRUE;
    default:
        return FALSE;
    }
}

void CPropertySheet::OnHelp() {}

INT_PTR CPropertySheet::DoModal()
{
    if (!UiAvailable())
        return -1;
    return UiCall([this]() -> INT_PTR {
        m_ended = false;
        // Reset on each run; the result stays IDCANCEL unless something ends the sheet otherwise.
        m_result = IDCANCEL;
        m_active = -1;
        if (m_pages.empty())
            return -1;
        std::string key = "sheet " + std::to_string(m_pages.front()->templateId());
        // The callback given to the window takes Cancel's path, including each built page's
        // OnCancel.
        auto* window = new SheetWindow(
            [this] { OnCommand(IDCANCEL, BN_CLICKED); }, ownerWidget(m_pParentWnd));
        window->setWindowTitle(toQ(m_caption));
        auto* layout = new QVBoxLayout(window);
        window->tabs = new QTabBar(window);
        window->stack = new QStackedWidget(window);
        layout->addWidget(window->tabs);
        layout->addWidget(window->stack);
        for (CPropertyPage* page : m_pages) {
            std::string error;
            DialogTemplate t;
            // One page's template failing to load ends the whole sheet with -1 and a logged error.
            if (!LoadDialogTemplate(nullptr, page->templateId(), t, error)) {
                UiLog(key + " failed: " + error);
                delete window;
                return -1;
            }
            window->tabs->addTab(toQ(t.caption));
            auto* area = new QWidget(window->stack);
            // Example: a 200 by 100 template gives an area at least 300 by 162 (100*13/8 rounded
            // down).
            area->setMinimumSize(t.width * 3 / 2, t.height * 13 / 8);
            window->stack->addWidget(area);
        }
        auto* row = new QHBoxLayout();
        row->addStretch();
        layout->addLayout(row);
        struct Button {
            int id;
            const char* text;
            bool shown;
        };
        const Button buttons[] = {{IDOK, "OK", true},
                                  {IDCANCEL, "Cancel", true},
                                  {ID_APPLY_NOW, "&Apply", !(m_psh.dwFlags & PSH_NOAPPLYNOW)},
                                  {IDHELP, "Help", (m_psh.dwFlags & PSH_HASHELP) != 0}};
        for (const Button& b : buttons) {
            if (!b.shown)
                continue;
            auto* w = new QPushButton(toQ(b.text), window);
            // Only OK is the default button; none become default by focus.
            w->setAutoDefault(false);
            w->setDefault(b.id == IDOK);
            markHelpButton(w, b.id);
            int id = b.id;
            QObject::connect(w, &QPushButton::clicked, w,
                             [this, id] { OnCommand(static_cast<UINT>(id), BN_CLICKED); });
            row->addWidget(w);
            auto wnd = std::make_unique<CButton>();
            DialogBuilder::initWindow(*wnd, w, id, ControlKind::Button, this);
            // Each button is wrapped as a CButton held in m_buttons, so GetDlgItem(IDHELP) and
            // scripted clicks can find it.
            m_buttons[id] = std::move(wnd);
        }
        QObject::connect(window->tabs, &QTabBar::currentChanged, window, [this, window](int to) {
            // A change to the page already active is ignored.
            if (to == m_active)
                return;
            CPropertyPage* page = GetActivePage();
            if ((page && !page->OnKillActive()) || !activate(to)) {
                QSignalBlocker quiet(window->tabs);
                window->tabs->setCurrentIndex(m_active);
            }
        });
        m_widget = window;
        // Ready only when the first page was built and activated.
        bool ready = OnInitDialog() && GetActivePage();
        UiLog(key + " shown " + UiQuote(m_caption));
        auto logStates = [this] {
            for (CPropertyPage* p : m_pages) {
                if (p->m_area)
                    logControlStates(p->templateId(), *p);
            }
        };
        logStates();
        // The modal loop runs only when the sheet is ready and OnInitDialog did not already end
        // it.
        if (ready && !m_ended) {
            runAnswerLater(
                window, key, [this] { return m_ended; },
                [this, window, logStates](const UiStep& step) {
                    // Script verbs: call, state, cancel and page; any other verb is applied to a
                    // control, where a click looks at the sheet's buttons first and then the
                    // active page.
                    if (step.verb == "call") {
                        step.call(*this);
                        return true;
                    }
                    if (step.verb == "state") {
                        logStates();
                        return true;
                    }
                    if (step.verb == "cancel") {
                        OnCommand(IDCANCEL, BN_CLICKED);
                        return true;
                    }
                    if (step.verb == "page") {
                        if (step.value < 0 || step.value >= GetPageCount())
                            return false;
                        window->tabs->setCurrentIndex(step.value);
                        // A page step counts only if the switch really happened.
                        return m_active == step.value;
                    }
                    CWnd* c = step.verb == "click" ? GetDlgItem(step.id) : nullptr;
                    if (!c && GetActivePage())
                        c = GetActivePage()->GetDlgItem(step.id);
                    return c && applyControlStep(*c, step);
                },
                // Nobody answered: the sheet ends as one that could not be shown.
                [this] { endWith(-1); });
            window->exec();
        } else if (!ready) {
            // A sheet whose first page could not be shown ends with -1.
            m_result = -1;
        }
        logStates();
        UiLog(key + " ended " + std::to_string(m_result));
        // Pages are torn down and m_area reset so a later DoModal builds them afresh.
        for (CPropertyPage* p : m_pages) {
            p->destroyControls();
            p->m_widget = nullptr;
            p->m_area = nullptr;
        }
        // The button wrappers are cleared before the window that holds their widgets is deleted.
        m_buttons.clear();
        m_widget = nullptr;
        delete window;
        return m_result;
    });
}
