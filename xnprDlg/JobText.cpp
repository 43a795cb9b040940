/*
 * Converts between the pages' JobString and UTF-8 or UTF-16 according to the build's character
 * width, copies texts into fixed record fields with a terminator, and reads the install path from
 * the registry.
 */
#include "JobText.h"

#include "CodePage.h"
#include "DeskResources.h"
#include "Registry.h"

#include <algorithm>
#include <cstring>

void copyToField(JobChar* field, size_t count, const JobString& text)
{
    // A zero-length field has no room even for the terminator, so it is left untouched.
    if (count == 0)
        return;
    // One place is kept for the terminator: a 70-unit text in a 64-unit field keeps at most 63.
    size_t n = std::min(text.size(), count - 1);
    // Not inside a character: before a UTF-8 continuation byte or a low surrogate.
#ifdef XN_WIDE_CHARS
    if (n < text.size() && n > 0 && text[n] >= 0xDC00 && text[n] <= 0xDFFF)
        --n;
#else
    n = Utf8Boundary(text.data(), text.size(), n);
#endif
    text.copy(field, n);
    field[n] = 0;
}

#ifdef XN_WIDE_CHARS
JobString jobText(const std::string& utf8)
{
    return UiUtf16(utf8.c_str());
}

std::string utf8Text(const JobString& text)
{
    return UiUtf8(text.c_str());
}

std::u16string utf16Text(const JobString& text)
{
    return text;
}
#else
JobString jobText(const std::string& utf8)
{
    return utf8;
}

std::string utf8Text(const JobString& text)
{
    return text;
}

std::u16string utf16Text(const JobString& text)
{
    return UiUtf16(text.c_str());
}
#endif

std::string installPath()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Norvel\\Lumaset Vuzedi\\Configuration", 0,
                     KEY_READ, &key) != ERROR_SUCCESS)
        return "";
    BYTE value[1024] = {};
    // One byte fewer than the buffer is requested, so a value that fills it still ends in a zero,
    // where strnlen stops.
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    LONG rc = RegQueryValueEx(key, "InstallPath", nullptr, &type, value, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return "";
    return std::string(reinterpret_cast<char*>(value), strnlen(reinterpret_cast<char*>(value), size));
}
