// The port monitor's dialog templates: the port name (101) and the port configuration (102),
// in the desktop layer's text (platform/desktop/DialogTemplate.h).
#pragma once

#include "StringTable.h"

// Each row pairs a dialog id with its template text. XnResource searches this table only when the
// library's own dialog table has no such id, and it searches it before the job list's table.
// Buttons 1 and 2 carry the standard IDOK and IDCANCEL ids.
inline constexpr DialogResource monitorDialogs[] = {
    {101, R"tpl(caption "Add Lumaset Vuzedi Port"
size 230 62
static  -1    7  12  56 10 "&Port name:"
edit  1010   66  10 157 12 "" limit=260
button   1   63  40  50 14 "OK" default
button   2  118  40  50 14 "Cancel"
button   9  173  40  50 14 "&Help"
)tpl"},
    {102, R"tpl(caption "LumaSet Printer Port Configuration"
size 310 250
static  -1    7   9  60 10 "Server &type:"
combo 1017   70   7 120 60 ""
static  -1    7  27  60 10 "&Host:"
edit  1003   70  25 120 12 "" limit=255
static  -1  196  27  30 10 "Po&rt:"
edit  1004  230  25  73 12 "" limit=5
static  -1    7  45  60 10 "&Server name:"
edit  1005   70  43 120 12 "" limit=255
button 1002 230  42  73 14 "Re&fresh"
group   -1    5  62 300 124 "Printer selection"
list  1001   10  74 290 106 "" options="single editlabels"
static  -1    7 194  60 10 "&Printer name:"
edit  1016   70 192 233 12 "" limit=255
static 1020   7 210 296 10 ""
static 1000   7 232 120 10 ""
button   1  143 228  50 14 "OK" default
button   2  198 228  50 14 "Cancel"
button   9  253 228  50 14 "&Help"
)tpl"},
};
