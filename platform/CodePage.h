// Code page facts the system asks Windows for. Only the double-byte lead bytes of code page
// 932 (Shift JIS) are known: they are fixed ranges, whatever locale the process runs in.
#pragma once

#include "WinTypes.h"

// TRUE when b starts a two-byte character of codePage; FALSE for any code page but 932.
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b);
