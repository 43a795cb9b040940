// Stands in for finding a top-level window by its title across the desktop (FindWindow with a
// title): a registry that every process of the layer keeps of its own top-level windows' titles,
// one file per process in a folder shared by the user's programs. The folder is named by
// XN_WINDOW_TITLES, else "$XDG_RUNTIME_DIR/xn-windows", else "/tmp/xn-windows-<uid>". Entries of
// processes that have ended do not count (a file names its process by id and start time).
#pragma once

#include <string>

// Registers the title of a top-level window of this process under a key of the caller's (the
// window's address); an empty title removes the entry. Hidden windows count, as on Windows.
void RegisterWindowTitle(const void* window, const std::string& title);
void UnregisterWindowTitle(const void* window);

// True when a top-level window of any living process of the desktop has this title.
bool FindTopLevelWindow(const std::string& title);

// Keeps the titles of this process's top-level widgets registered from now on: as they get or
// change a title, are shown, re-parented or destroyed. Call once the application exists.
void TrackTopLevelWindows();
