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
// The spooler's and the job settings' text as the submission takes it: in the ANSI code page
// (the job owner), in the OEM code page (the document name, the job settings, and a message's
// text on its way back from the ANSI code page); the 8-bit build's text stays as it is.
std::string TCHARToMBCS(const TCHAR* text);
TString MBCSToTCHARCodePageA(const char* text);
std::string TCHARToMBCSCodePageB(const TCHAR* text);
// The build's text from an 8-bit literal (ASCII).
TString TEXTOf(const char* ascii);
