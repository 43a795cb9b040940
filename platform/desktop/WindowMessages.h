// Window messages that code of the system posts and filters: registered message ids, a thread's
// message-filter hook (WH_MSGFILTER) that sees a dialog's key presses before the dialog does,
// and messages posted to a window, which arrive at its WindowProc on the UI thread.
//
// The layer's dialogs and sheets pass a press of F1 (the help key) to the hooks of the UI
// thread as WM_KEYDOWN with VK_F1 and the code MSGF_DIALOGBOX; when no hook takes it, it
// clicks the window's Help button (IDHELP) if that is there and enabled.
#pragma once

#include "DeskTypes.h"

struct HHOOK__;
using HHOOK = HHOOK__*;
using LRESULT = std::intptr_t;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

#define WM_KEYDOWN 0x0100u
#define VK_F1 0x70
#define WH_MSGFILTER (-1)
#define MSGF_DIALOGBOX 0
#define GA_PARENT 1u
#define GA_ROOT 2u
#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#endif

// The id of a message name, the same for the same name (letter case aside) in the whole
// process, from 0xC000 up; 0 for an empty name.
UINT RegisterWindowMessage(const char* name);

// Hooks proc into threadId's message filter (only WH_MSGFILTER); the newest hook runs first and
// passes on with CallNextHookEx. lParam of the call is the MSG*; a non-zero answer takes the
// message. Null with ERROR_INVALID_PARAMETER for another kind of hook or no procedure.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// Queues the message for the window; it arrives at the window's WindowProc on the UI thread,
// unless the window is no longer up by then. FALSE for a handle that is no window.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The window's parent (GA_PARENT), or the window at the top of its parent chain (GA_ROOT).
HWND GetAncestor(HWND hwnd, UINT flags);

// For the layer: runs the message-filter hooks of the calling thread on msg; true when one
// took it.
bool UiRunMessageFilter(int code, MSG& msg);
