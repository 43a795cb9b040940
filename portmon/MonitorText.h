// The monitor's character width: RQMMONNT is built with UNICODE, so its TCHAR is the 16-bit
// WCHAR of the spooler's W calls; RQMMON95 uses 8-bit char. Inside, the monitor keeps
// 8-bit text (the registry, the resource library, the client library and the message boxes
// take it), and converts at the spooler's boundary.
#pragma once

#include "WinTypes.h"

#include <string>

#ifdef UNICODE
using TCHAR = WCHAR;
#else
using TCHAR = char;
#endif
using LPTSTR = TCHAR*;
using TString = std::basic_string<TCHAR>;

// 8-bit text to the build's characters and back (code page of CodePage.h); a null pointer
// gives the empty text.
TString CharToTCHAR(const char* text);
std::string TCHARToChar(const TCHAR* text);
inline std::string TCHARToChar(const TString& text)
{
    return TCHARToChar(text.c_str());
}
// The build's text from an 8-bit literal (ASCII).
TString TEXTOf(const char* ascii);
