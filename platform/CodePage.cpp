#include "CodePage.h"

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b)
{
    if (codePage != 932)
        return FALSE;
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? TRUE : FALSE;
}
