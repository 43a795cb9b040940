/*
 * Runs the Schedule page: the constructor seeds the times from now(), the step buttons change the
 * numeric members and write the new text straight into the field, and DoDataExchange rebuilds the
 * texts from those numbers when loading and empties switched-off ones when saving. The priority is
 * parsed and range-checked only in OnKillActive, which keeps the user on the page until it is
 * valid.
 */
#include "CPropSch.h"

#include "MessageBox.h"

#include <cstdio>
#include <cwctype>

namespace
{

time_t systemNow()
{
    return std::time(nullptr);
}

JobString formatTime(time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%H:%M:%S %m/%d/%y", &local);
    return jobText(text);
}

// Hours and zero-padded minutes: 125 gives "2:05".
JobString formatDuration(int minutes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", minutes / 60, minutes % 60);
    return jobText(text);
}

// Digits only, a whole character at a time (the 8-bit build's text is UTF-8, so no byte of a
// longer character is taken for a digit). A full-width digit passes, as it does on Windows,
// but gives no value.
bool allDigits(const JobString& text)
{
    for (char16_t c : utf16Text(text)) {
        if (!std::iswdigit(static_cast<wint_t>(c)) && !(c >= u'\xFF10' && c <= u'\xFF19'))
            return false;
    }
    return true;
}

// The step of a time unit item: year, 30 days, day, hour, minute.
const long unitSeconds[] = {31536000L, 2592000L, 86400L, 3600L, 60L};
// Minutes per duration step, indexed by the selection of combo 2044.
const int durationSteps[] = {60, 10, 1};

} // namespace

time_t (*CPropSch::now)() = systemNow;

CPropSch::CPropSch() : CPropertyPage(2001)
{
    m_psp.dwFlags |= PSP_HASHELP;
    // One call to now() feeds both times, so the end is exactly 86400 seconds after the start.
    m_startTime = m_endTime = now();
    m_endTime += 86400;
}

BOOL CPropSch::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    CheckEnable();
    // The unit combos start on item 3, a 3600-second step, and the duration combo on item 0, a
    // 60-minute step.
    for (auto [id, item] : {std::pair{2037, 3}, std::pair{2039, 3}, std::pair{2044, 0}}) {
        if (auto* box = dynamic_cast<CComboBox*>(GetDlgItem(id)))
            box->SetCurSel(item);
    }
    return TRUE;
}

void CPropSch::CheckEnable()
{
    auto enable = [this](std::initializer_list<int> ids, BOOL on) {
        for (int id : ids) {
            if (CWnd* control = GetDlgItem(id))
                control->EnableWindow(on);
        }
    };
    // Each check box enables or disables its own group: the time field, its two step buttons, its
    // unit combo and one more control.
    enable({2036, 2045, 2046, 2042, 2037}, IsDlgButtonChecked(2040) != 0);
    enable({2038, 2047, 2048, 2043, 2039}, IsDlgButtonChecked(2041) != 0);
}

void CPropSch::StepTime(bool end, bool up)
{
    auto* units = dynamic_cast<CComboBox*>(GetDlgItem(end ? 2039 : 2037));
    int unit = units ? units->GetCurSel() : CB_ERR;
    if (unit < 0 || unit > 4)
        return;
    time_t& t = end ? m_endTime : m_startTime;
    if (up) {
        std::tm local{};
        localtime_r(&t, &local);
        // Stepping up stops once the local year is 2031 or later, so one step may reach 2031 but
        // no further step is taken.
        if (local.tm_year + 1900 >= 2031)
            return;
        t += unitSeconds[unit];
    } else {
        t -= unitSeconds[unit];
        time_t current = now();
        // Stepping down never goes before the present: one day down from an hour ahead of now
        // lands on now.
        if (t < current)
            t = current;
    }
    SetDlgItemText(end ? 2038 : 2036, formatTime(t).c_str());
}

void CPropSch::StepDuration(bool up)
{
    auto* steps = dynamic_cast<CComboBox*>(GetDlgItem(2044));
    int item = steps ? steps->GetCurSel() : CB_ERR;
    // Without a valid selection the step is 0, so the field is only rewritten.
    int step = item >= 0 && item <= 2 ? durationSteps[item] : 0;
    if (up)
        m_durationMinutes += step;
    else if (m_durationMinutes - step >= 0)
        m_durationMinutes -= step;
    SetDlgItemText(2012, formatDuration(m_durationMinutes).c_str());
}

void CPropSch::DoDataExchange(CDataExchange* dx)
{
    if (!dx->m_bSaveAndValidate) {
        m_startText = formatTime(m_startTime);
        m_endText = formatTime(m_endTime);
        m_durationText = formatDuration(m_durationMinutes);
    }
    DDX_Check(dx, 2040, m_startEnabled);
    DDX_Check(dx, 2041, m_endEnabled);
    DDX_Text(dx, 2036, m_startText);
    DDX_Text(dx, 2038, m_endText);
    DDX_Text(dx, 2012, m_durationText);
    DDX_Text(dx, 2014, m_priorityText);
    DDX_Check(dx, 2015, m_hold);
    // Saving empties the text of a time whose check box is off, and the duration text while
    // m_durationMinutes is not positive, whatever the field shows.
    if (dx->m_bSaveAndValidate) {
        if (!m_startEnabled)
            m_startText.clear();
        if (!m_endEnabled)
            m_endText.clear();
        if (m_durationMinutes <= 0)
            m_durationText.clear();
    }
}

BOOL CPropSch::OnKillActive()
{
    CWnd* edit = GetDlgItem(2014);
    // A priority the user cannot change is not held against them.
    if (edit && edit->IsWindowEnabled()) {
        JobString text = jobText(edit->GetWindowTextUtf8());
        // At most nine digits keeps atoi within int; empty text or any other symbol counts as 0
        // and fails the range check, as "0" or "250" would.
        int value = allDigits(text) && !text.empty() && text.size() <= 9
                        ? std::atoi(utf8Text(text).c_str())
                        : 0;
        if (value < 1 || value > 100) {
            AfxMessageBox(2052, MB_ICONSTOP);
            // The field is reset to 50 and focused, and FALSE keeps the page active.
            SetDlgItemText(2014, "50");
            GotoDlgCtrl(edit);
            return FALSE;
        }
        // m_priority changes only here, so a disabled field leaves the value loaded from the
        // record.
        m_priority = value;
    }
    return CPropertyPage::OnKillActive();
}

BOOL CPropSch::OnCommand(UINT id, UINT code)
{
    if (code != BN_CLICKED)
        return CPropertyPage::OnCommand(id, code);
    switch (id) {
    case 2040:
    case 2041:
        CheckEnable();
        return TRUE;
    case 2045:
    case 2046:
        // 2045 steps the start time up and 2046 down; 2047 and 2048 do the same for the end, 2049
        // and 2050 for the duration.
        StepTime(false, id == 2045);
        return TRUE;
    case 2047:
    case 2048:
        StepTime(true, id == 2047);
        return TRUE;
    case 2049:
    case 2050:
        StepDuration(id == 2049);
        return TRUE;
    default:
        return CPropertyPage::OnCommand(id, code);
    }
}
