// The layer's user-interface thread. Qt widgets live on one thread: in a program that made its
// own QApplication that is the program's thread; in a host without one (the spooler program,
// an outside print host, a JVM) the layer starts a QApplication on a thread of its own on first
// use and keeps it for the process. Without a display (no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM) that application runs offscreen, where nobody can answer a window: every
// window is then logged and ended as one nobody saw (UiScript.h). Qt objects are made and
// destroyed on that thread; at exit it stops what Qt's global objects still run there.
#pragma once

#include <functional>
#include <type_traits>

// True on the UI thread (starts the layer's application when there is none yet).
bool UiIsUiThread();

// False when there is no UI thread and the layer's own cannot start (no thread to be had; said
// once on standard error): no window can be shown then, and UiRun, UiPost and UiCall run
// nothing (UiCall's result is its type's empty value). A window's caller asks first, and ends
// the window as one nobody saw.
bool UiAvailable();

// Runs fn on the UI thread and returns when it has run; on the UI thread itself it runs at
// once. Callers from other threads are served one after the other.
void UiRun(const std::function<void()>& fn);

// Queues fn to run on the UI thread and returns at once; queued calls run in order.
void UiPost(std::function<void()> fn);

// UiRun for a function with a result.
template <class F>
auto UiCall(F&& fn) -> std::invoke_result_t<F&>
{
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        UiRun(fn);
    } else {
        R result{};
        UiRun([&] { result = fn(); });
        return result;
    }
}

// True when no person can see the windows (offscreen or minimal platform, or no UI thread).
bool UiIsOffscreen();
