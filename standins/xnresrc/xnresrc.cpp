// The resource library's strings and dialog templates. Add one by adding its row; the port
// monitor's messages and dialogs, the notification receiver's strings and the job list's strings
// and dialogs come from their own tables.
#include "DestinationDialogs.h"
#include "JobListResources.h"
#include "MonitorDialogs.h"
#include "MonitorMessages.h"
#include "ReceiverStrings.h"
#include "StringTable.h"

namespace
{

const StringResource strings[] = {
    {208, "No text is available for message %d."},
    {209, "Not enough memory to complete the operation."},
    {210, "The file %s cannot be accessed."},
    {211, "This operation is not supported for this kind of object."},
    {212, "No socket could be created (%s)."},
    {213, "Communication with the server failed (%s)."},
    {214, "The name of this computer could not be found."},
    {215, "The address of host %s could not be found."},
    {216, "The event service %s was not found."},
    {217, "Cannot connect to or send to %s."},
    {218, "The server could not complete the request (%s)."},
    // Texts of the client's own further results (219 to 224 are the notification receiver's).
    {230, "The server %s did not answer within the time-out."},
    {231, "The server %s closed the connection."},
    {232, "The server %s sent a message that is not valid."},
    {233, "The server %s refused the request."},
    {234, "Cannot connect to the server %s."},
    {235, "The reply of the server %s is longer than the client takes."},
    {236, "%s is not a regular file; only regular files can be sent."},
    {237, "The file %s could not be sent to the server."},
    {238, "The server accepted the job but named no job identifier (%s)."},
    {239, "No server host is set: %s."},
    {240, "The port setting %s is not a number from 1 to 65535."},
    {241, "Standard input could not be sent to the server."},
    {242, "The server did not ask for the document %s: it was not sent, so it is not printed."},
    {243, "The server %s answered too slowly: %s bytes arrived in %s, less than 1 KiB in each %s."},
    // The command-line program's own messages; the program's message number plus 4000.
    {4003, "The option -%s is not valid."},
    {4145, "This program runs under one of its command names (xnpr, xnls, xnrm ...); it was "
           "started as \"%s\"."},
    {4146, "The command or argument %s is not valid."},
    {4167, "The argument file %s cannot be opened: %s."},
    {4168, "The value %s holds a line feed, which a request cannot carry."},
    {4169, "The command the server asked to run failed: %s."},
    // The job settings sheet: its button texts and the priority check's message.
    {345, "OK"},
    {346, "Cancel"},
    {347, "Help"},
    {2052, "The priority must be a whole number from 1 to 100."},
};

// Dialog templates in the desktop layer's text (platform/desktop/DialogTemplate.h).
const DialogResource dialogs[] = {
    // The port monitor's fax and e-mail destination dialogs, which offer Help.
    {160, FaxHelpDialogTemplate},
    {161, EMailHelpDialogTemplate},
    // The job settings sheet's pages: General, Schedule, Messages, Miscellaneous.
    {2000, R"tpl(caption "General"
size 250 150
static  -1    7  10  70 10 "&Job name:"
edit  2017   80   8 163 12 "" limit=255
static  -1    7  28  70 10 "&Originator:"
edit  2018   80  26 163 12 "" limit=255
check 2051    7 130 236 10 "&Do not show this dialog again"
)tpl"},
    {2001, R"tpl(caption "Schedule"
size 250 150
group   -1    5   1 240 50 "Time window"
check 2040   10  14  52 10 "&Start:"
edit  2036   64  13  84 12 "" limit=63
static 2042 152  15  18 10 "by"
combo 2037  170  13  38 80 "" items="year|30 days|day|hour|minute"
button 2045 211  13  14 12 "+"
button 2046 227  13  14 12 "-"
check 2041   10  32  52 10 "&End:"
edit  2038   64  31  84 12 "" limit=63
static 2043 152  33  18 10 "by"
combo 2039  170  31  38 80 "" items="year|30 days|day|hour|minute"
button 2047 211  31  14 12 "+"
button 2048 227  31  14 12 "-"
static  -1   10  62  52 10 "D&uration:"
edit  2012   64  60  40 12 "" limit=19
static  -1  108  62  18 10 "by"
combo 2044  126  60  70 80 "" items="60 minutes|10 minutes|1 minute"
button 2049 200  60  14 12 "+"
button 2050 216  60  14 12 "-"
static  -1   10  82  52 10 "&Priority:"
edit  2014   64  80  24 12 "" limit=3
static  -1   92  82  60 10 "(1 to 100)"
check 2015   10 100 120 10 "&Hold the job"
)tpl"},
    {2002, R"tpl(caption "Messages"
size 250 150
static  -1    7   5 236 10 "Message &1:"
medit 2020    7  16 236 56 "" limit=4094
static  -1    7  76 236 10 "Message &2:"
medit 2021    7  87 236 56 "" limit=4094
)tpl"},
    {2003, R"tpl(caption "Miscellaneous"
size 250 150
static  -1    7   8 236 10 "Attribute &file:"
edit  2024    7  19 180 12 "" limit=255
button 2022 191  18  52 14 "&Browse..."
static  -1    7  40 236 10 "&Attributes:"
edit  2025    7  51 236 12 "" limit=511
static  -1    7  72 236 10 "F&urther text:"
edit  2026    7  83 236 12 "" limit=255
)tpl"},
};

} // namespace

// The port monitor's and the job list's dialogs come from tables of their own.
extern "C" const void* XnResource(unsigned kind, unsigned id, unsigned* size)
{
    if (kind == RT_DIALOG) {
        const void* found = findDialogResource(dialogs, id, size);
        found = found ? found : findDialogResource(monitorDialogs, id, size);
        return found ? found : findDialogResource(jobListDialogs, id, size);
    }
    return findStringResourceIn(kind, id, size, strings, monitorMessages, receiverStrings,
                                jobListStrings);
}
