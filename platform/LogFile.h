// Log files that several processes append to, for the trace facility's logs. Each call opens
// the file, appends the whole text and closes it again, so a log is complete after every line.
// A log whose name is a symbolic link is not followed.
//
// A bounded log is rotated: when the text would take it past its bound, the file becomes
// path + ".1", replacing the older copy, and a new log begins. The renaming runs under a lock
// on the file itself that every process takes, after checking that the name still stands for
// the file that was found full; so of several processes that find the log full at once only
// one renames it, and no process renames the new log in its place. A process that finds the
// lock taken appends to the file as it is: its line goes into the copy being made.
#pragma once

#include <string>

// 0, or the errno of the failure: ENOENT when the folder is missing, ELOOP when the name is a
// symbolic link. limit 0: unbounded.
int AppendToLog(const std::string& path, const std::string& text, unsigned long long limit);
