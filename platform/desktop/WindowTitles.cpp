#include "WindowTitles.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace
{

std::mutex lock;
std::map<const void*, std::string> titles; // this process's windows

// The registry's folder, made when missing; empty when it is not a folder of this user's own
// (another user could otherwise plant titles in a shared place such as /tmp).
std::string folder()
{
    std::string dir;
    if (const char* named = std::getenv("XN_WINDOW_TITLES"); named && *named)
        dir = named;
    else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        dir = std::string(runtime) + "/xn-windows";
    else
        dir = "/tmp/xn-windows-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    struct stat info {
    };
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return "";
    return dir;
}

// The start time of a process (field 22 of its stat line), empty when it does not exist: with
// the id it tells a living process from a later one that reuses the id.
std::string startTime(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return "";
    size_t close = stat.rfind(')'); // the command name may hold blanks
    if (close == std::string::npos)
        return "";
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22)
            return field;
    }
    return "";
}

// Rewrites this process's file whole (write, then rename) so readers never see half of it.
void publish()
{
    std::string dir = folder();
    if (dir.empty())
        return;
    std::string file = dir + "/" + std::to_string(::getpid());
    if (titles.empty()) {
        std::remove(file.c_str());
        return;
    }
    std::string temporary = file + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << startTime(::getpid()) << '\n';
        for (const auto& [window, title] : titles)
            out << title << '\n';
        if (!out)
            return;
    }
    std::rename(temporary.c_str(), file.c_str());
}

class TitleTracker : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::WindowTitleChange:
        case QEvent::Show:
        case QEvent::ParentChange:
            if (auto* widget = qobject_cast<QWidget*>(object))
                update(widget);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void update(QWidget* widget)
    {
        if (!widget->isWindow()) {
            UnregisterWindowTitle(widget);
            return;
        }
        if (!known.count(widget)) {
            known[widget] = true;
            connect(widget, &QObject::destroyed, this, [this, widget] {
                known.erase(widget);
                UnregisterWindowTitle(widget);
            });
        }
        RegisterWindowTitle(widget, widget->windowTitle().toStdString());
    }
    std::map<const QWidget*, bool> known;
};

} // namespace

void RegisterWindowTitle(const void* window, const std::string& title)
{
    std::lock_guard<std::mutex> hold(lock);
    auto it = titles.find(window);
    if (title.empty() || title.find('\n') != std::string::npos) {
        if (it == titles.end())
            return;
        titles.erase(it);
    } else {
        if (it != titles.end() && it->second == title)
            return;
        titles[window] = title;
    }
    publish();
}

void UnregisterWindowTitle(const void* window)
{
    RegisterWindowTitle(window, "");
}

bool FindTopLevelWindow(const std::string& title)
{
    std::string dir = folder();
    DIR* entries = dir.empty() ? nullptr : ::opendir(dir.c_str());
    if (!entries)
        return false;
    bool found = false;
    while (dirent* entry = ::readdir(entries)) {
        char* end = nullptr;
        long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        std::ifstream in(dir + "/" + entry->d_name);
        std::string started;
        if (!std::getline(in, started) || started.empty() || started != startTime(pid))
            continue; // its process has ended
        for (std::string line; !found && std::getline(in, line);)
            found = line == title;
        if (found)
            break;
    }
    ::closedir(entries);
    return found;
}

void TrackTopLevelWindows()
{
    static TitleTracker* tracker = nullptr;
    if (tracker || !qApp)
        return;
    tracker = new TitleTracker(qApp);
    qApp->installEventFilter(tracker);
}
