// The "kvtmsg" catalogue: string number (set - 420) * 1000 + message, inserts written as a
// percent sign, the position and the conversion between exclamation marks.
#include "StringTable.h"

namespace
{

const StringResource strings[] = {
    {1001, "Queue %1!s! holds %2!d! jobs."},
    {1002, "%2!s! was moved to %1!s!."},
    {2001, "Spooler %1!s! stopped; 100% of %1 done."},
};

} // namespace

XN_STRING_TABLE_ENTRY(strings)
