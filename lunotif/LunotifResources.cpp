// The notification receiver's own resources ("lunotifres.dll"): its dialog and its strings.
#include "StringTable.h"

namespace
{

const StringResource strings[] = {
    {225, "Hide the receiver"}, // the system menu item that hides the window
    {226, "No message can arrive: port 25 of this machine could not be opened (%s). Binding it "
          "needs root or the capability CAP_NET_BIND_SERVICE (setcap cap_net_bind_service=+ep "
          "on the program); only one receiver can hold it."},
    {227, "(Older messages were dropped.)"},
};

const DialogResource dialogs[] = {
    {102, R"tpl(caption "Lumaset Manager Message"
size 260 170
icon    -1    7   7  20  20 "128"
static  -1   34  12 210  10 "Messaggio del server di Lumaset Manager."
medit 1000    7  32 246 110 ""
button   1  148 150  50  14 "OK" default
button   9  203 150  50  14 "Help"
)tpl"},
};

} // namespace

XN_DIALOG_AND_STRING_TABLES_ENTRY(dialogs, strings)
