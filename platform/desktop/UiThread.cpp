#include "UiThread.h"

#include <QApplication>
#include <QMetaObject>
#include <QPixmapCache>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "ProcessStart.h"

namespace
{

std::mutex startLock;
std::mutex foreignCallers;
int exitRegistrations = 0; // under foreignCallers

// Calls handed to the UI thread wait here, in the order they came, each with one event of
// Qt's that runs it, so that a call runs where its event stands among Qt's own. The calls pass
// through a lock of ours rather than inside Qt's events: what a caller made before handing a
// call over is then ordered before the call by a lock that every tool sees (Qt's own locks
// are hidden from them).
std::mutex queueLock;
std::deque<std::function<void()>> queued; // under queueLock

void runQueued()
{
    std::function<void()> next;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        if (queued.empty())
            return;
        next = std::move(queued.front());
        queued.pop_front();
    }
    next();
}

// The layer's own UI thread, when it started one. Other threads are told from it by their id:
// asking Qt which thread runs would make each caller's thread known to Qt for good.
std::atomic<bool> ownApplication{false};
std::atomic<std::thread::id> ownThreadId;
std::atomic<bool> parked{false};

// Why no window can be shown when the layer's own UI thread or its drawing thread could not
// start; written by the starting thread before `started` is made ready, read after.
std::atomic<bool> noWindows{false};
std::string noWindowsReason;

// At process exit the layer's own UI thread is parked for good inside one last call, so that
// nothing runs there while the process's global objects (Qt's among them) are destroyed; the
// application itself is not taken down: torn down on its own thread while the exiting thread
// destroys Qt's globals, it corrupted them. Qt's global objects that the UI thread makes on
// first use register their own exit-time destruction, and this must run before theirs (exit
// handlers run last registered first), so it is registered again after the first calls (by
// then every such object exists).
// Before it parks, the UI thread stops what its global objects still run there: the pixmap
// cache's timer, started on that thread, cannot be stopped from the exiting thread that
// destroys the cache (Qt says so on standard error).
void parkOwnApplication()
{
    if (!ownApplication || noWindows.load() || parked.exchange(true) ||
        std::this_thread::get_id() == ownThreadId.load())
        return;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> parkedThere = done->get_future();
    UiPost([done] {
        QPixmapCache::clear();
        done->set_value();
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    });
    parkedThere.wait();
}

QtMessageHandler qtHandler = nullptr;

// Set on the UI thread while it starts the drawing thread (startDrawingThread): Qt tells of a
// thread it could not start only in a warning, whose reason is kept here.
std::atomic<bool> startingDrawingThread{false};
std::string drawingThreadFailure; // on the UI thread only

// The offscreen platform's remarks on what it cannot do (size hints of every dialog it sizes,
// raising a window) say nothing to anyone, and neither
// does the remark on a session without a runtime folder (a console, root's shell): Qt then
// uses one of its own.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith("This plugin does not support") ||
        text.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set") ||
        text.startsWith("QStandardPaths: runtime directory"))
        return;
    static const QString threadFailure = "QThread::start: Thread creation error";
    if (startingDrawingThread.load() && std::this_thread::get_id() == ownThreadId.load() &&
        text.startsWith(threadFailure)) {
        // "... error (REASON)"
        drawingThreadFailure = text.mid(threadFailure.size()).trimmed().toStdString();
        if (drawingThreadFailure.size() > 2 && drawingThreadFailure.front() == '(')
            drawingThreadFailure = drawingThreadFailure.substr(1, drawingThreadFailure.size() - 2);
        if (drawingThreadFailure.empty())
            drawingThreadFailure = "no reason given";
        return;
    }
    if (qtHandler)
        qtHandler(type, context, text);
}

bool haveDisplay()
{
    return std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") ||
           std::getenv("WAYLAND_DISPLAY");
}

// Qt's drawing hands the parts of a large fill to its global thread pool and waits for them;
// a pool thread that cannot start (the process or its user may have no more threads) leaves
// that wait, and the window, hung for good. So the pool gets its one thread here, before any
// window, kept for the process, and never asks for another. Empty, or why the thread cannot
// start.
std::string startDrawingThread()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(1);
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> started = ran->get_future();
    startingDrawingThread = true;
    pool->start([ran] { ran->set_value(); });
    startingDrawingThread = false;
    if (!drawingThreadFailure.empty())
        return drawingThreadFailure;
    started.wait();
    return {};
}

// Said once, on standard error, with the system's reason.
void sayNoWindows()
{
    static std::atomic<bool> said{false};
    if (said.exchange(true))
        return;
    std::fprintf(stderr, "%s: no window can be shown: a thread that shows them cannot start (%s)\n",
                 ProgramName(), noWindowsReason.c_str());
    std::fflush(stderr);
}

// Starts a QApplication on a thread of the layer's own when the host has none; null when no
// window can be shown, for want of a thread.
QCoreApplication* application()
{
    if (noWindows.load()) {
        sayNoWindows();
        return nullptr;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        return app;
    std::lock_guard<std::mutex> hold(startLock);
    if (QCoreApplication* app = QCoreApplication::instance())
        return app;
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    bool offscreen = !haveDisplay();
    try {
        std::thread([ready = std::move(ready), offscreen]() mutable {
            ownThreadId = std::this_thread::get_id();
            ownApplication = true;
            static char name[] = "xndesktop";
            static char platformOption[] = "-platform";
            static char platformName[] = "offscreen";
            static char* argv[] = {name, platformOption, platformName, nullptr};
            static int argc = offscreen ? 3 : 1;
            qtHandler = qInstallMessageHandler(quietHandler);
            // Never destroyed (see parkOwnApplication).
            auto* app = new QApplication(argc, argv);
            app->setQuitOnLastWindowClosed(false);
            noWindowsReason = startDrawingThread();
            noWindows = !noWindowsReason.empty();
            ready.set_value();
            if (noWindows) {
                // Parked for good, as at exit: nothing of Qt's runs here any more.
                for (;;)
                    std::this_thread::sleep_for(std::chrono::hours(1));
            }
            app->exec();
        }).detach();
    } catch (const std::system_error& failure) {
        noWindowsReason = failure.code().message();
        noWindows = true;
        sayNoWindows();
        return nullptr;
    }
    started.wait();
    std::atexit(parkOwnApplication);
    if (noWindows.load()) {
        sayNoWindows();
        return nullptr;
    }
    return QCoreApplication::instance();
}

bool onUiThread(QCoreApplication* app)
{
    if (!app)
        return false;
    if (ownApplication)
        return std::this_thread::get_id() == ownThreadId.load();
    return QThread::currentThread() == app->thread();
}

} // namespace

bool UiIsUiThread()
{
    return onUiThread(application());
}

bool UiAvailable()
{
    return application() != nullptr;
}

void UiRun(const std::function<void()>& fn)
{
    QCoreApplication* app = application();
    if (!app)
        return;
    if (onUiThread(app)) {
        fn();
        return;
    }
    std::lock_guard<std::mutex> serve(foreignCallers);
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    UiPost([&fn, ran] {
        fn();
        ran->set_value();
    });
    done.wait();
    if (ownApplication && exitRegistrations < 64) {
        ++exitRegistrations;
        std::atexit(parkOwnApplication);
    }
}

void UiPost(std::function<void()> fn)
{
    QCoreApplication* app = application();
    if (!app)
        return;
    std::lock_guard<std::mutex> hold(queueLock);
    queued.push_back(std::move(fn));
    // Posted under the lock: the UI thread takes the call (and frees Qt's event) only after.
    // The wake-up carries nothing of its own, not even a function's address, for the UI
    // thread to read before it takes the lock.
    QMetaObject::invokeMethod(app, [] { runQueued(); }, Qt::QueuedConnection);
}

bool UiIsOffscreen()
{
    if (!application())
        return true;
    QString name = QGuiApplication::platformName();
    return name == "offscreen" || name == "minimal";
}
