// Code page facts and conversions the system asks Windows for. Only the double-byte lead bytes
// of code page 932 (Shift JIS) are known: they are fixed ranges, whatever locale the process
// runs in. The ANSI and OEM code pages of this platform are UTF-8, as Linux text is.
#pragma once

#include "WinTypes.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_UTF8 65001u

// TRUE when b starts a two-byte character of codePage; FALSE for any code page but 932.
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b);

// 8-bit text of codePage (CP_ACP, CP_OEMCP or CP_UTF8) to wide (UTF-16) text. srcLen -1 takes
// src up to and including its terminating zero. Returns the wide characters written, or with
// dstLen 0 the count needed; a byte that does not belong to a UTF-8 sequence becomes U+FFFD.
// 0 with GetLastError: ERROR_INSUFFICIENT_BUFFER when dst is too small (what fits is written),
// ERROR_INVALID_PARAMETER for another code page or a null or negative argument.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen);

// Wide (UTF-16) text to 8-bit text of codePage (CP_ACP, CP_OEMCP or CP_UTF8), the reverse of
// MultiByteToWideChar with the same lengths and errors; a lone surrogate becomes U+FFFD. The
// default character arguments are not used: every character has a UTF-8 form.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, BOOL* usedDefault);
