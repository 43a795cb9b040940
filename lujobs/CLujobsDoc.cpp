#include "CLujobsDoc.h"

#include "AttributeString.h"
#include "CFindObjectsDlg.h"
#include "ClientErrorMessage.h"
#include "FilterValue.h"
#include "Identity.h"
#include "JobListSettings.h"
#include "Socket.h"
#include "XnJob.h"
#include "XnPrinter.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

const char* const REQUESTED = "1.3.57.0.4.3.3.999.7";
const char* const FILTER = "1.3.57.0.4.3.3.999.5";
const char* const JOB_ID = "1.0.10175.1.3.1.0";

} // namespace

std::string GetLocalHostName()
{
    Str name;
    Socket::getHostName(name);
    if (!name.isEmpty())
        return name.ptr();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return "";
    std::string result;
    char host[16] = {};
    if (::gethostname(host, sizeof host - 1) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_flags = AI_CANONNAME;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host, nullptr, &hints, &found) == 0 && found) {
            if (found->ai_canonname)
                result = found->ai_canonname;
            ::freeaddrinfo(found);
        }
    }
    if (result.empty()) {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        char text[INET_ADDRSTRLEN] = {};
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
            ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text))
            result = text;
    }
    ::close(fd);
    return result;
}

CLujobsDoc::CLujobsDoc()
{
    JobListSettings& settings = Settings();
    settings.Reload();
    XnObject::setLocalHostName(Str(GetLocalHostName().c_str()));
    // A port token that is not its number as it stands (none at all, or more than digits) goes
    // to the library as typed, so that its refusal names what the user gave.
    const std::string& typed = CommandLinePort();
    if (std::to_string(settings.port) == typed)
        XnObject::setRemoteHostAddress(Str(settings.host.c_str()), settings.port);
    else
        XnObject::setRemoteHostAddress(Str(settings.host.c_str()), Str(typed.c_str()));
    m_bindingName = Str(settings.server.c_str());
}

CLujobsDoc::~CLujobsDoc()
{
    EmptyJobs();
}

bool CLujobsDoc::OnNewDocument()
{
    QueryJobs();
    SetTitle(m_printerName.ptr());
    return true;
}

bool CLujobsDoc::OnOpenDocument(const char* path)
{
    const std::string text = path ? path : "";
    const std::size_t slash = text.rfind('\\');
    m_printerName = Str((slash == std::string::npos ? text : text.substr(slash + 1)).c_str());
    return OnNewDocument();
}

std::string CLujobsDoc::FirstValue(const XnObject& object, const char* attribute)
{
    AttributeString held;
    if (object.getAttribute(Str(attribute), held) != 0)
        return "";
    Str value;
    if (held.getNthValue(1, value) != 0)
        return "";
    return value.ptr();
}

std::string CLujobsDoc::JobId(const XnJob& job)
{
    return FirstValue(job, JOB_ID);
}

std::string CLujobsDoc::JobFilter(const std::string& printer, const std::string& user)
{
    // The printer goes bare unless its name would break the filter; the originator's prefix
    // always stands in apostrophes.
    std::string filter = "(1.0.10175.1.3.1.43==";
    filter += FilterValue::of(Str(printer.c_str())).ptr();
    filter += ")";
    if (!user.empty()) {
        filter += " && (1.0.10175.1.3.1.2=*";
        filter += FilterValue::quoted(Str((user + "@").c_str())).ptr();
        filter += ")";
    }
    return filter;
}

bool CLujobsDoc::QueryJobs(const char* printer)
{
    if (printer)
        m_printerName = Str(printer);
    EmptyJobs();
    JobListSettings& settings = Settings();
    settings.Reload();

    XnPrinter query;
    query.createAttribute(Str((std::string(REQUESTED) + " = 1.0.10175.1.3.1.1 " + JOB_ID +
                               " 1.0.10175.1.3.1.204 1.0.10175.1.3.1.107 1.0.10175.1.3.1.2"
                               " 1.0.10175.1.3.1.212")
                                  .c_str()));
    std::string user;
    if (!settings.showAllUsers) {
        char name[261] = {};
        DWORD length = 260;
        if (GetUserNameA(name, &length))
            user = name;
    }
    // Stored as its value rather than read back from attribute text, so that no quote in a name
    // can end the value early; the request puts it in double quotes.
    AttributeString filter;
    filter.setName(Str(FILTER));
    filter.push(Str(JobFilter(m_printerName.ptr(), user).c_str()));
    query.setUniqueAttribute(filter);
    query.setObjectName(m_printerName);

    Str message;
    int result = 0;
    {
        CFindObjectsDlg standBy;
        standBy.Create();
        result = query.queryJobs(m_jobs, message);
        standBy.DestroyWindow();
    }
    if (result != 0) {
        // A failed query may have left part of a list: nothing of it stays.
        EmptyJobs();
        ClientErrorMessage(result, message).Show();
        return false;
    }
    if (m_jobs.getNumElems() == 0)
        ClientErrorMessage(0, Str("No jobs were found")).Show();
    return true;
}

XnJob* CLujobsDoc::GetJob(int n) const
{
    XnJob* job = nullptr;
    return m_jobs.getNthElem(n, job) == 0 ? job : nullptr;
}

void CLujobsDoc::EmptyJobs()
{
    // Views let go of the jobs before any is destroyed, so nothing can paint a released job.
    for (CJobListView* view : m_views)
        view->OnJobsReleasing();
    for (int i = 1; i <= m_jobs.getNumElems(); ++i)
        delete GetJob(i);
    m_jobs.clean();
}

bool CLujobsDoc::RemoveJob(XnJob* job)
{
    const int n = m_jobs.findNth(job);
    if (n < 1)
        return false;
    m_jobs.deleteElem(n);
    delete job;
    return true;
}

void CLujobsDoc::AddView(CJobListView* view)
{
    m_views.push_back(view);
}

void CLujobsDoc::RemoveView(CJobListView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CLujobsDoc::UpdateAllViews(CJobListView* sender, int hint)
{
    for (CJobListView* view : m_views) {
        if (view != sender)
            view->OnUpdate(hint);
    }
}
