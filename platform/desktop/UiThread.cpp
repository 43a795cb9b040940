#include "UiThread.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace
{

std::mutex startLock;
std::thread* ownThread = nullptr;
std::mutex foreignCallers;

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
        static char name[] = "xndesktop";
        static char platformOption[] = "-platform";
        static char platformName[] = "offscreen";
        static char* argv[] = {name, platformOption, platformName, nullptr};
        static int argc = offscreen ? 3 : 1;
        QApplication app(argc, argv);
        app.setQuitOnLastWindowClosed(false);
        ready.set_value();
        app.exec();
    });
    started.wait();
    std::atexit(stopOwnApplication);
    return QCoreApplication::instance();
}

} // namespace

bool UiIsUiThread()
{
    return QThread::currentThread() == application()->thread();
}

void UiRun(const std::function<void()>& fn)
{
    QCoreApplication* app = application();
    if (QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    std::lock_guard<std::mutex> serve(foreignCallers);
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

bool UiIsOffscreen()
{
    application();
    QString name = QGuiApplication::platformName();
    return name == "offscreen" || name == "minimal";
}
