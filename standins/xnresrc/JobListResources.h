// The job list program's strings and dialog templates in the resource library: the document
// string and main title, command prompts and tool tips, column headings, the stand-by window,
// the printer selection, the settings pages and the job property pages.
#pragma once

#include "StringTable.h"

// Each entry pairs a numeric id with its text. Most command entries hold two parts split by a
// newline: a longer prompt first, then a short label. Entry 128 packs several newline-separated
// fields, some of them empty where two newlines meet, so its field positions depend on counting
// every newline. Entry 1023 carries a numbered insert, %1, rather than a printf-style one. The ids
// run in ascending order here, but nothing in the entries themselves depends on that order.
inline const StringResource jobListStrings[] = {
    {128, "Lumaset Manager Jobs\n\nLumaset Manager Jobs\n\n\nLumaset Manager Jobs.Document\n"
          "Lumaset Manager Document"},
    {1023, "Job Properties for %1"},
    {23000, "Vuzedi a printer."},
    {25000, "Name"},
    {25001, "Location"},
    {25002, "Description"},
    {25003, "Settings"},
    {32771, "Cancel a job\nCancel"},
    {32772, "Release a job\nRelease"},
    {32773, "Hold a job\nHold"},
    {32774, "Resubmit this job to another printer\nResubmit"},
    {32775, "Displays the properties of an existing job\nProperties"},
    {32778, "Refresh the list of jobs\nRefresh Jobs"},
    {32779, "Vuzedi which printer's jobs to view\nSelect Printer"},
    {32788, "Change the connection, server, job and notification settings\nSettings"},
    {32789, "Show or hide other users jobs\nToggle Jobs"},
    {32790, "E&xit"},
    {32791, "&Help"},
    {57344, "Lumaset Manager Jobs"},
};

// Each template starts with a caption line and a size line (width, height). Every later line
// describes one control: its kind, id, x, y, width, height, quoted text, then optional settings
// such as limit=, items=, columns=, options= or default. Labels share id -1, and 1 and 2 mark the
// OK and Cancel buttons. Ids such as 1014 through 1021 come back across the job pages, so they are
// unique only within one template. Controls stay inside the size line: in 20000 the list ends at
// 7+326=333 of 340 wide, and the buttons end at 168+14=182 of 190 high.
inline const DialogResource jobListDialogs[] = {
    {20006, R"tpl(caption ""
size 180 60
static  -1   10  8 160 10 "Finding LUM objects. Please stand by..."
static 21008 70 22  40 30 ""
)tpl"},
    {20000, R"tpl(caption "Vuzedi Printer"
size 340 190
static    -1   7   7 260  10 "Vuzedi a printer and press OK."
list   21000   7  20 326 140 "" options="single"
button     1 173 168  50  14 "OK" default
button     2 228 168  50  14 "Cancel"
button 57670 283 168  50  14 "Help"
)tpl"},
    {20002, R"tpl(caption "Connection"
size 250 150
static  -1    7  10  70 10 "Host name"
edit 21001   80   8 163 12 "" limit=255
static  -1    7  28  70 10 "Port number"
edit 21002   80  26  50 12 ""
)tpl"},
    {20003, R"tpl(caption "Servers"
size 250 150
static  -1    7  10  70 10 "Server"
edit 21006   80   8 163 12 "" limit=255
)tpl"},
    {20004, R"tpl(caption "Jobs"
size 250 150
check 21004   7  10 236 10 "Show jobs from all users."
check 21007   7  28 236 10 "Suppress Job Properties window"
)tpl"},
    {20005, R"tpl(caption "Notification"
size 250 150
check 21005   7  10 236 10 "Request notification of status from server"
check 21011   7  28 236 10 "Use IP address rather than host name"
edit  21012   7  48 236 12 "" limit=255
static   -1   7  64 236 10 "Use full E-mail address shown above"
)tpl"},
    {137, R"tpl(caption "Summary"
size 260 170
static  -1    7   8 118 10 "Job Name"
edit  1001   128   6 125 12 "" limit=255
static  -1    7  24 118 10 "State"
edit  1002   128  22 125 12 "" limit=100
static  -1    7  40 118 10 "Reason For Job State"
medit 1005   128  38 125 36 ""
static  -1    7  80 118 10 "Position In Queue"
edit  1004   128  78   60 12 ""
static  -1    7  96 118 10 "Number Of Pages"
edit  1006   128  94   60 12 ""
static  -1    7 112 118 10 "Originator"
edit  1007   128 110 125 12 "" limit=255
check 1000    7 130 160 10 "Notify User"
)tpl"},
    {139, R"tpl(caption "Processing"
size 260 170
static  -1    7   8 118 10 "Copies"
edit  1013   128   6   60 12 ""
static  -1    7  24 118 10 "Retention Period"
edit  1014   128  22 125 12 ""
)tpl"},
    {140, R"tpl(caption "Progress"
size 260 170
static  -1    7   8 118 10 "Submission Time"
edit  1014   128   6 125 12 "" limit=50
static  -1    7  24 118 10 "Submission Complete"
edit  1015   128  22 125 12 "" limit=32
static  -1    7  40 118 10 "Started Printing Time"
edit  1016   128  38 125 12 "" limit=50
static  -1    7  56 118 10 "Processing Time"
edit  1017   128  54 125 12 "" limit=50
static  -1    7  72 118 10 "Copies Complete"
edit  1018   128  70   60 12 ""
static  -1    7  88 118 10 "Completion Time"
edit  1019   128  86 125 12 "" limit=50
static  -1    7 104 118 10 "Modification Time"
edit  1020   128 102 125 12 "" limit=50
static  -1    7 120 118 10 "Name Of Last Modifier"
edit  1021   128 118 125 12 "" limit=255
)tpl"},
    {138, R"tpl(caption "Scheduling"
size 260 170
static  -1    7   8 118 10 "Print After"
edit  1009   128   6 125 12 "" limit=50
static  -1    7  24 118 10 "Discard After"
edit  1010   128  22 125 12 "" limit=50
static  -1    7  40 118 10 "Job Batch"
edit  1011   128  38 125 12 "" limit=255
static  -1    7  56 118 10 "Priority"
edit  1012   128  54   60 12 ""
check 1008    7  74 160 10 "Held"
)tpl"},
    {141, R"tpl(caption "Status"
size 260 170
static  -1    7   8 118 10 "Queue Assigned"
edit  1015   128   6 125 12 "" limit=255
static  -1    7  24 118 10 "Printers Used"
edit  1016   128  22 125 12 "" limit=255
static  -1    7  40 118 10 "Previous Job State"
edit  1017   128  38 125 12 "" limit=100
static  -1    7  56 118 10 "Owner"
edit  1018   128  54 125 12 "" limit=255
static  -1    7  72 118 10 "Default Job"
edit  1019   128  70 125 12 "" limit=255
static  -1    7  88 118 10 "Printer's Default Job"
edit  1020   128  86 125 12 "" limit=255
)tpl"},
    {142, R"tpl(caption "Document Summary"
size 260 170
static  -1    7   8 118 10 "Document Format"
edit  1016   128   6 125 12 "" limit=100
static  -1    7  24 118 10 "Sides"
edit  1017   128  22   60 12 ""
static  -1    7  40 118 10 "Plex"
edit  1018   128  38 125 12 "" limit=100
static  -1    7  56 118 10 "Orientation"
edit  1019   128  54 125 12 "" limit=100
static  -1    7  72 118 10 "Default Medium"
edit  1020   128  70 125 12 "" limit=255
static  -1    7  88 118 10 "Other Options"
edit  1021   128  86 125 12 ""
static  -1    7 104 118 10 "Printer's Default Document"
edit  1022   128 102 125 12 "" limit=255
)tpl"},
};
