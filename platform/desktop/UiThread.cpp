#include "UiThread.h"

#include <QApplication>
#include <QMetaObject>
#include <QPixmapCache>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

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
    if (!ownApplication || parked.exchange(true) || std::this_thread::get_id() == ownThreadId.load())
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
    if (qtHandler)
        qtHandler(type, context, text);
}

bool haveDisplay()
{
    return std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") ||
           std::getenv("WAYLAND_DISPLAY");
}

// Starts a QApplication on a thread of the layer's own when the host has none.
QCoreApplication* application()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return app;
    std::lock_guard<std::mutex> hold(startLock);
    if (QCoreApplication* app = QCoreApplication::instance())
        return app;
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    bool offscreen = !haveDisplay();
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
        ready.set_value();
        app->exec();
    }).detach();
    started.wait();
    std::atexit(parkOwnApplication);
    return QCoreApplication::instance();
}

bool onUiThread(QCoreApplication* app)
{
    if (ownApplication)
        return std::this_thread::get_id() == ownThreadId.load();
    return QThread::currentThread() == app->thread();
}

} // namespace

bool UiIsUiThread()
{
    return onUiThread(application());
}

void UiRun(const std::function<void()>& fn)
{
    QCoreApplication* app = application();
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
    std::lock_guard<std::mutex> hold(queueLock);
    queued.push_back(std::move(fn));
    // Posted under the lock: the UI thread takes the call (and frees Qt's event) only after.
    // The wake-up carries nothing of its own, not even a function's address, for the UI
    // thread to read before it takes the lock.
    QMetaObject::invokeMethod(app, [] { runQueued(); }, Qt::QueuedConnection);
}

bool UiIsOffscreen()
{
    application();
    QString name = QGuiApplication::platformName();
    return name == "offscreen" || name == "minimal";
}
