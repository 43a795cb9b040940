// luzeph's own resources, which its message boxes and dialogs load through libraryInstance: the
// message table and the destination dialogs that it shares with the port monitor.
#include "DestinationDialogs.h"
#include "MonitorMessages.h"
#include "StringTable.h"

XN_DIALOG_AND_STRING_TABLES_ENTRY(destinationDialogs, monitorMessages)
