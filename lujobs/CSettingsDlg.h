// The settings sheet: connection, servers, jobs and notification pages over the settings
// record. The preferences can't be stored, which OK says; the values stay in memory.
#pragma once

#include "CPropertySheet.h"

#include <string>

struct JobListSettings;

// Host and port page; like every page here, it holds a reference to the record, which must outlive
// it.
class CSettingsConnection : public CPropertyPage
{
public:
    explicit CSettingsConnection(JobListSettings& settings)
        : CPropertyPage(20002), m_settings(settings)
    {
    }
    void DoDataExchange(CDataExchange* dx) override;

private:
    JobListSettings& m_settings;
};

// Server page; only the server text is exchanged.
class CSettingsServer : public CPropertyPage
{
public:
    explicit CSettingsServer(JobListSettings& settings)
        : CPropertyPage(20003), m_settings(settings)
    {
    }
    void DoDataExchange(CDataExchange* dx) override;

private:
    JobListSettings& m_settings;
};

// Jobs page: the show-all and suppress-properties check boxes.
class CSettingsJobs : public CPropertyPage
{
public:
    explicit CSettingsJobs(JobListSettings& settings) : CPropertyPage(20004), m_settings(settings)
    {
    }
    void DoDataExchange(CDataExchange* dx) override;

private:
    JobListSettings& m_settings;
};

// Notification page; besides its values it keeps the address field's enabled state in step with
// the 21011 box.
class CSettingsNotification : public CPropertyPage
{
public:
    explicit CSettingsNotification(JobListSettings& settings)
        : CPropertyPage(20005), m_settings(settings)
    {
    }
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

private:
    void EnableAddress();
    JobListSettings& m_settings;
};

// The four pages are members added in the constructor, so they live exactly as long as the sheet.
class CSettingsDlg : public CPropertySheet
{
public:
    CSettingsDlg();
    BOOL OnCommand(UINT id, UINT code) override;

    CSettingsConnection m_connection;
    CSettingsServer m_server;
    CSettingsJobs m_jobs;
    CSettingsNotification m_notification;
};
