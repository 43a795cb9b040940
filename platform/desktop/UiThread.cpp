#include "UiThread.h"

#include <QApplication>
#include <QMetaObject>
#include <QPixmapCache>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace
{

std::mutex startLock;
std::mutex foreignCallers;
int exitRegistrations = 0; // under foreignCallers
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
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [done] {
            QPixmapCache::clear();
            done->set_value();
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        },
        Qt::QueuedConnection);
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
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
    if (ownApplication && exitRegistrations < 64) {
        ++exitRegistrations;
        std::atexit(parkOwnApplication);
    }
}

bool UiIsOffscreen()
{
    application();
    QString name = QGuiApplication::platformName();
    return name == "offscreen" || name == "minimal";
}
