// What the receiver's tests share: a stand-in for its dialog, the event loop they run on, and
// a wait that runs it.
#pragma once

#include "CSmtpSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <string>
#include <vector>

inline constexpr long allSocketEvents =
    FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

// The receiver's dialog as far as sessions see it.
struct MessageLog : SmtpSessionOwner {
    std::vector<std::string> messages;
    int shown = 0;
    void AddMessage(const std::string& body) override { messages.push_back(body); }
    void ShowMessages() override { ++shown; }
};

// The event loop of this test program, with Windows Sockets started.
inline void startSocketEvents()
{
    static int argc = 1;
    static char name[] = "receiver-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
}

// Runs the event loop until the condition holds; false after the time-out.
inline bool pumpUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
