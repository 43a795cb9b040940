// luzeph's own resources, which its message boxes and dialogs load through libraryInstance: the
// message table that it shares with the port monitor.
#include "MonitorMessages.h"
#include "StringTable.h"

XN_STRING_TABLE_ENTRY(monitorMessages)
