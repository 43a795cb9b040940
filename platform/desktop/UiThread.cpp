#include "UiThread.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace
{

std::mutex startLock;
std::thread* ownThread = nullptr;
std::mutex foreignCallers;
int exitRegistrations = 0; // under foreignCallers
// The layer's own UI thread, when it started one. Other threads are told from it by their id:
// asking Qt which thread runs would make each caller's thread known to Qt for good.
std::atomic<bool> ownApplication{false};
std::atomic<std::thread::id> ownThreadId;

// Ends the layer's own application at process exit, on its thread. Qt's global objects that
// the UI thread makes on first use register their own exit-time destruction; this must run
// before theirs (exit handlers run last registered first), so it is registered again after
// the first calls (by then every such object exists).
void stopOwnApplication()
{
    if (!ownThread)
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    if (ownThread->get_id() == std::this_thread::get_id()) {
        ownThread->detach();
    } else {
        ownThread->join();
    }
    delete ownThread;
    ownThread = nullptr;
}

QtMessageHandler qtHandler = nullptr;

// The offscreen platform's remark on every dialog it sizes says nothing to anyone.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith("This plugin does not support propagateSizeHints"))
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
    ownThread = new std::thread([ready = std::move(ready), offscreen]() mutable {
        ownThreadId = std::this_thread::get_id();
        ownApplication = true;
        static char name[] = "xndesktop";
        static char platformOption[] = "-platform";
        static char platformName[] = "offscreen";
        static char* argv[] = {name, platformOption, platformName, nullptr};
        static int argc = offscreen ? 3 : 1;
        qtHandler = qInstallMessageHandler(quietHandler);
        // Never destroyed: a QApplication torn down at process exit races the exit-time
        // destruction of Qt's own global objects, which the host's exit handlers run.
        auto* app = new QApplication(argc, argv);
        app->setQuitOnLastWindowClosed(false);
        ready.set_value();
        app->exec();
    });
    started.wait();
    std::atexit(stopOwnApplication);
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
    if (ownThread && exitRegistrations < 64) {
        ++exitRegistrations;
        std::atexit(stopOwnApplication);
    }
}

bool UiIsOffscreen()
{
    application();
    QString name = QGuiApplication::platformName();
    return name == "offscreen" || name == "minimal";
}
