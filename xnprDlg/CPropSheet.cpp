/*
 * Builds the Job Settings sheet from four page members over one caller-owned job_tag: LoadFromJob
 * copies the record into the pages before they show, and StoreToJob copies the pages' members
 * back, each text cut to its field. OnInitDialog relabels the OK, Cancel and Help buttons from
 * string resources, and OnHelp opens the sheet's help topic.
 */
#include "CPropSheet.h"

#include "DeskResources.h"
#include "HtmlHelp.h"

CPropSheet::CPropSheet(job_tag* job) : CPropertySheet("Job Settings"), m_job(job)
{
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
    AddPage(&m_gen);
    AddPage(&m_sch);
    AddPage(&m_msgs);
    AddPage(&m_misc);
}

BOOL CPropSheet::OnInitDialog()
{
    // Loaded before the base initialization so the pages' members already hold the record's values
    // when their fields are first filled.
    LoadFromJob();
    BOOL result = CPropertySheet::OnInitDialog();
    const std::pair<int, UINT> texts[] = {{IDOK, 345}, {IDCANCEL, 346}, {IDHELP, 347}};
    for (auto [button, string] : texts) {
        if (CWnd* w = GetDlgItem(button))
            w->SetWindowText(AfxLoadString(string).c_str());
    }
    return result;
}

void CPropSheet::LoadFromJob()
{
    m_gen.m_dontShowAgain = m_job->dontShowAgain;
    // The start and end times and their flags are not read here; the Schedule page keeps the times
    // its constructor took from now().
    m_gen.m_jobName = fieldText(m_job->jobName);
    m_gen.m_originator = fieldText(m_job->originator);
    m_sch.m_durationText = fieldText(m_job->duration);
    m_sch.m_priority = m_job->priority;
    // The priority reaches its field as text; OnKillActive turns it back into m_priority.
    m_sch.m_priorityText = jobText(std::to_string(m_job->priority));
    m_sch.m_hold = m_job->hold;
    m_msgs.m_message1 = fieldText(m_job->message1);
    m_msgs.m_message2 = fieldText(m_job->message2);
    m_misc.m_attributeFile = fieldText(m_job->attributeFile);
    m_misc.m_attributeText = fieldText(m_job->attributeText);
    m_misc.m_miscText = fieldText(m_job->miscText);
}

void CPropSheet::StoreToJob()
{
    m_job->dontShowAgain = m_gen.m_dontShowAgain;
    copyToField(m_job->jobName, m_gen.m_jobName);
    copyToField(m_job->originator, m_gen.m_originator);
    m_job->startEnabled = m_sch.m_startEnabled;
    m_job->endEnabled = m_sch.m_endEnabled;
    copyToField(m_job->startTime, m_sch.m_startText);
    copyToField(m_job->endTime, m_sch.m_endText);
    copyToField(m_job->duration, m_sch.m_durationText);
    m_job->priority = m_sch.m_priority;
    m_job->hold = m_sch.m_hold;
    copyToField(m_job->message1, m_msgs.m_message1);
    copyToField(m_job->message2, m_msgs.m_message2);
    copyToField(m_job->attributeFile, m_misc.m_attributeFile);
    copyToField(m_job->attributeText, m_misc.m_attributeText);
    copyToField(m_job->miscText, m_misc.m_miscText);
}

void CPropSheet::OnHelp()
{
    std::string install = installPath();
    // Without an install path the help file is named on its own; "::/" selects the topic inside
    // the compiled help file.
    std::string topic = (install.empty() ? "" : install + "/") + "luselhlp.chm::/dlg_jobsettings.htm";
    HtmlHelp(nullptr, topic.c_str(), HH_DISPLAY_TOPIC, 0);
}
