// The job property sheet: six read-only pages of one job's attributes, fetched from the server
// when the sheet is filled. Value identifiers are shown by their names (ValueNameTable).
#pragma once

#include "CPropertySheet.h"

#include <map>
#include <string>

class CLujobsView;

// A read-only page: its edits show texts (numbers as their decimal text), its check boxes
// are created hidden, and leaving it never checks anything, since nothing can be changed.
class CJobNBPage : public CPropertyPage
{
public:
    CJobNBPage(UINT templateId, std::initializer_list<int> numberIds,
               std::initializer_list<int> checkIds = {});
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void DoDataExchange(CDataExchange* dx) override;

    std::string& Text(int id) { return m_texts[id]; }
    int& Number(int id) { return m_numbers[id]; }
    int& Check(int id) { return m_checks[id]; }
    std::string Shown(int id) const; // the text the field shows

private:
    std::map<int, std::string> m_texts;
    std::map<int, int> m_numbers;
    std::map<int, int> m_checks;
};

class CJobNBSummary : public CJobNBPage
{
public:
    CJobNBSummary() : CJobNBPage(137, {1004, 1006}, {1000}) {}
};
class CJobNBProcessing : public CJobNBPage
{
public:
    CJobNBProcessing() : CJobNBPage(139, {1013}) {}
};
class CJobNBProgress : public CJobNBPage
{
public:
    CJobNBProgress() : CJobNBPage(140, {1018}) {}
};
class CJobNBScheduling : public CJobNBPage
{
public:
    CJobNBScheduling() : CJobNBPage(138, {1012}, {1008}) {}
};
class CJobNBStatus : public CJobNBPage
{
public:
    CJobNBStatus() : CJobNBPage(141, {}) {}
};
class CJobNBDocSummary : public CJobNBPage
{
public:
    CJobNBDocSummary() : CJobNBPage(142, {1017}) {}
};

class CJobNBDlg : public CPropertySheet
{
public:
    CJobNBDlg(const std::string& caption, CLujobsView* view);

    // Fetches the job's attributes into the pages; false (the failure shown) when the server
    // could not give them.
    bool Fill(const std::string& jobId);
    BOOL OnInitDialog() override;
    void OnHelp() override;

    CJobNBSummary m_summary;
    CJobNBProcessing m_processing;
    CJobNBProgress m_progress;
    CJobNBScheduling m_scheduling;
    CJobNBStatus m_status;
    CJobNBDocSummary m_docSummary;

private:
    CLujobsView* m_view;
};
