// English server messages of set 5010, by message number.
#include "StringTable.h"

namespace
{

const StringResource strings[] = {
    {601, "5010-601 The request was accepted."},
    {612, "5010-612 Printer %s is not accepting jobs."},
    {650, "5010-650 Job %s was deleted by %s."},
};

} // namespace

XN_STRING_TABLE_ENTRY(strings)
