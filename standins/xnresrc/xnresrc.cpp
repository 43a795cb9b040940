// The resource library's strings. Add a string by adding its row; the port monitor's messages
// come from their own table.
#include "MonitorMessages.h"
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
    {219, "The server %s did not answer within the time-out."},
    {220, "The server %s closed the connection."},
    {221, "The server %s sent a message that is not valid."},
    {222, "The server %s refused the request."},
    {223, "Cannot connect to the server %s."},
    {224, "The reply of the server %s is longer than the client takes (256 MiB)."},
    {225, "%s is not a regular file; only regular files can be sent."},
    {226, "The file %s could not be sent to the server."},
    {227, "The server accepted the job but named no job identifier (%s)."},
    // The command-line program's own messages; the program's message number plus 4000.
    {4003, "The option -%s is not valid."},
    {4146, "The command or argument %s is not valid."},
    {4167, "The argument file %s cannot be opened."},
};

} // namespace

XN_STRING_TABLE_ENTRY(strings, monitorMessages)
