// The job list's one document: the connection settings it was built with, the printer whose
// jobs are listed and the jobs of the last query, which it owns.
#pragma once

#include "SimpleStorage.h"
#include "Str.h"

#include <string>
#include <vector>

class XnJob;
class XnObject;

// What the document tells its views.
class CJobListView
{
public:
    virtual ~CJobListView() = default;
    // The jobs are about to be released: drop every reference to them now.
    virtual void OnJobsReleasing() = 0;
    // The document changed (hint 0: rebuild from the storage).
    virtual void OnUpdate(int hint) = 0;
};

class CLujobsDoc
{
public:
    CLujobsDoc();
    ~CLujobsDoc();
    CLujobsDoc(const CLujobsDoc&) = delete;
    CLujobsDoc& operator=(const CLujobsDoc&) = delete;

    // Queries the jobs and titles the document with the printer; true even when the query failed.
    bool OnNewDocument();
    // The text after the last "\" of path becomes the printer name; then OnNewDocument.
    bool OnOpenDocument(const char* path);
    // Refills the storage with the printer's jobs (printer, when given, replaces the printer
    // name). True on success, also when no job was found.
    bool QueryJobs(const char* printer = nullptr);

    // Destroys every job (the views drop their rows first).
    void EmptyJobs();
    // Removes one job from the storage and destroys it (the caller dropped its row).
    bool RemoveJob(XnJob* job);
    int GetJobCount() const { return m_jobs.getNumElems(); }
    XnJob* GetJob(int n) const; // 1-based; null outside

    void AddView(CJobListView* view);
    void RemoveView(CJobListView* view);
    void UpdateAllViews(CJobListView* sender, int hint = 0);

    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }

    Str m_bindingName;
    Str m_printerName;

    // The first value of an attribute of an object; empty when it lacks one.
    static std::string FirstValue(const XnObject& object, const char* attribute);
    // The id that names a listed job in every request.
    static std::string JobId(const XnJob& job);
    // The filter of the job query for printer (user empty for every user's jobs): the value of
    // its filter attribute, which the request carries in double quotes.
    static std::string JobFilter(const std::string& printer, const std::string& user);

private:
    SimpleStorage<XnJob*> m_jobs{10, 10};
    std::vector<CJobListView*> m_views;
    std::string m_title;
};

// The name every request names this computer by.
std::string GetLocalHostName();
