// The job owner's settings file "Vuzedi.ini", in the folder named after the owner below the
// "InstallPath" directory: whether the job settings dialog is shown before a job is sent.
#pragma once

#include <string>

// True when the dialog is suppressed. A first job of the owner creates the folder and the file
// ("Suppress" 1, "ShowAllUsersJobs" 0) and is suppressed. Without an "InstallPath" value
// there is never a file: the dialog is suppressed, and one line on standard error says that
// the user's settings cannot be kept; so too, naming the file and the reason, when the file
// cannot be made or read. Without the configuration key, or for an owner that names no single
// folder, nothing is read or created and the dialog is shown. When a stop ended the wait for
// the lock of the file to be created, `stopped` says so and the job is not to go.
bool readSuppressed(const std::string& owner, std::string& stopped);

// Writes "Suppress" = "1" (after the user checked "do not show again"); a file that cannot
// take it is said on standard error with the reason.
void writeSuppressed(const std::string& owner);
