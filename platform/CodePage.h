// Code page facts the system asks Windows for. Only the double-byte lead bytes of code page
// 932 (Shift JIS) are known: they are fixed ranges, whatever locale the process runs in.
#pragma once

#include "WinTypes.h"

// TRUE when b starts a two-byte character of codePage; FALSE for any code page but 932.
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b);

// Text conversions between the 8-bit and the 16-bit character forms. The ANSI and OEM code pages
// of Windows are both the locale's multibyte encoding here, which Linux systems keep in UTF-8;
// so every code page this layer knows converts UTF-8 to UTF-16 and back. A byte that does not
// start a valid UTF-8 sequence stands for itself (as in ISO 8859-1), so no input is lost.
#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_UTF8 65001u

// Where 8-bit text of `size` bytes may be cut at or before byte n without splitting a
// character: n itself when it is at or past the end or starts a character, else the start of
// the character n falls in.
size_t Utf8Boundary(const char* text, size_t size, size_t n);
// Where the first `characters` characters of 8-bit text of `size` bytes end (size when it holds
// no more): every byte that does not continue a UTF-8 sequence starts a character.
size_t Utf8CharactersEnd(const char* text, size_t size, size_t characters);

// srcLength -1 converts through the terminator (and counts it). dstLength 0 asks for the size
// needed; a short buffer gives 0 with ERROR_INSUFFICIENT_BUFFER. Results count characters.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst,
                        int dstLength);
// A UTF-16 unit that is half of no pair becomes the default character ("?" when none is given)
// and sets *usedDefault.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dst,
                        int dstLength, LPCSTR defaultChar, BOOL* usedDefault);
