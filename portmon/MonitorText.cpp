/*
 * Converts text between the monitor's 8-bit strings and the build's TCHAR strings, tracing each
 * call on entry under group LUMN. In the UNICODE build the conversions go through
 * MultiByteToWideChar and WideCharToMultiByte with the ANSI or OEM code page. In the 8-bit build
 * they copy the text unchanged. A null pointer gives empty text either way.
 */
#include "MonitorText.h"

#include "CTrace.h"
#include "CodePage.h"

namespace
{

const char* const GROUP = "LUMN";

// The first call measures the output, including its terminator, and the second converts. The
// string is then trimmed at the first null. A failed measurement yields empty text.
[[maybe_unused]] std::u16string widen(const char* text, UINT codePage)
{
    int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    std::u16string out(static_cast<size_t>(n > 0 ? n : 1), u'\0');
    if (n > 0)
        MultiByteToWideChar(codePage, 0, text, -1, out.data(), n);
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
}

// The same two-pass measure, convert and trim as widen, in the other direction.
[[maybe_unused]] std::string narrow(const WCHAR* text, UINT codePage)
{
    int n = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
    if (n > 0)
        WideCharToMultiByte(codePage, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

// One traced conversion: 8-bit text to the build's characters in codePage, or back.
TString toTCHAR(const char* scope, const char* text, [[maybe_unused]] UINT codePage)
{
    CTrace trace(scope, GROUP);
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", scope);
#ifdef UNICODE
    return widen(text ? text : "", codePage);
#else
    return text ? text : "";
#endif
}

std::string fromTCHAR(const char* scope, const TCHAR* text, [[maybe_unused]] UINT codePage)
{
    CTrace trace(scope, GROUP);
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", scope);
    if (!text)
        return "";
#ifdef UNICODE
    return narrow(text, codePage);
#else
    return text;
#endif
}

} // namespace

TString CharToTCHAR(const char* text)
{
    return toTCHAR("CharToTCHAR", text, CP_ACP);
}

std::string TCHARToChar(const TCHAR* text)
{
    return fromTCHAR("TCHARToChar", text, CP_ACP);
}

std::string TCHARToMBCS(const TCHAR* text)
{
    return fromTCHAR("TCHARToMBCS", text, CP_ACP);
}

TString MBCSToTCHARCodePageA(const char* text)
{
    return toTCHAR("MBCSToTCHARCodePageA", text, CP_ACP);
}

std::string TCHARToMBCSCodePageB(const TCHAR* text)
{
    // The only conversion into the OEM code page; all the others use the ANSI code page.
    return fromTCHAR("TCHARToMBCSCodePageB", text, CP_OEMCP);
}

TString TEXTOf(const char* ascii)
{
    // Widens each byte on its own, which gives the right characters only for ASCII input.
    return TString(ascii, ascii + std::char_traits<char>::length(ascii));
}
