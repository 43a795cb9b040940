// German server messages of set 5010, by message number.
#include "StringTable.h"

namespace
{

const StringResource strings[] = {
    {601, "5010-601 Der Auftrag wurde angenommen."},
    {612, "5010-612 Drucker %s nimmt keine Druckauftr\xc3\xa4ge an."},
};

} // namespace

XN_STRING_TABLE_ENTRY(strings)
