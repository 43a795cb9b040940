// The Schedule page: start and end time with their checks and step buttons, the duration with
// its step, the priority (checked when the page is left) and hold.
#pragma once

#include "CPropertySheet.h"
#include "JobText.h"

#include <ctime>

class CPropSch : public CPropertyPage
{
public:
    CPropSch();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnKillActive() override;
    BOOL OnCommand(UINT id, UINT code) override;

    // The current time; tests set it to a fixed moment.
    static time_t (*now)();

    time_t m_startTime;
    time_t m_endTime;
    int m_durationMinutes = 0;
    int m_priority = 50;
    int m_startEnabled = 0;
    int m_endEnabled = 0;
    int m_hold = 0;
    JobString m_startText;
    JobString m_endText;
    JobString m_durationText;
    JobString m_priorityText;

private:
    void CheckEnable();
    void StepTime(bool end, bool up);
    void StepDuration(bool up);
};
