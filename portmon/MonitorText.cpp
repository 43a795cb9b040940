#include "MonitorText.h"

#include "CTrace.h"
#include "CodePage.h"

namespace
{

const char* const GROUP = "LUMN";

[[maybe_unused]] std::u16string widen(const char* text)
{
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::u16string out(static_cast<size_t>(n > 0 ? n : 1), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
}

[[maybe_unused]] std::string narrow(const WCHAR* text)
{
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

} // namespace

TString CharToTCHAR(const char* text)
{
    CTrace trace("CharToTCHAR", GROUP);
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", "CharToTCHAR");
#ifdef UNICODE
    return widen(text ? text : "");
#else
    return text ? text : "";
#endif
}

std::string TCHARToChar(const TCHAR* text)
{
    CTrace trace("TCHARToChar", GROUP);
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", "TCHARToChar");
    if (!text)
        return "";
#ifdef UNICODE
    return narrow(text);
#else
    return text;
#endif
}

TString TEXTOf(const char* ascii)
{
    return TString(ascii, ascii + std::char_traits<char>::length(ascii));
}
