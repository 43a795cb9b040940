// Stands in for Windows locale information. The system default locale is the first non-empty
// of LC_ALL, LC_MESSAGES and LANG ("de_DE.UTF-8" is German, Germany); C, POSIX or none reads
// as English, United States. Abbreviations and language identifiers are those of the Windows
// locale tables for the locales the system knows; for any other the abbreviations are made
// from the locale name's letters and the identifier is LOCALE_CUSTOM_UNSPECIFIED.
#pragma once

#include "LastError.h"
#include "WinTypes.h"

using LCID = DWORD;
using LCTYPE = DWORD;

#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_CUSTOM_UNSPECIFIED 0x1000u

#define LOCALE_ILANGUAGE 0x0001u       // language identifier, four hexadecimal digits
#define LOCALE_SABBREVLANGNAME 0x0003u // abbreviated language name, e.g. "ENU"
#define LOCALE_SABBREVCTRYNAME 0x0007u // abbreviated country name, e.g. "USA"

// The text of the system default locale: the first non-empty of LC_ALL, LC_MESSAGES and LANG,
// as it stands ("de_DE.UTF-8"); null when none is set.
const char* SystemLocaleText();

LCID GetSystemDefaultLCID();

// Writes the item with its terminator and returns the characters written; size 0 asks for the
// size needed. 0 with ERROR_INSUFFICIENT_BUFFER or ERROR_INVALID_PARAMETER on failure.
int GetLocaleInfoA(LCID locale, LCTYPE item, LPSTR buf, int size);
