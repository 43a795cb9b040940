#include "PluginShared.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "CodePage.h"
#include "Library.h"
#include "LocalPort.h"
#include "PluginDesktop.h"
#include "xnexport.h"

namespace
{

// A resource string is loaded with at most this many characters, its terminator included.
constexpr int StringLimit = 512;
// Longest text a box shows, as the system's formatting into a 1024-character buffer allowed.
constexpr std::size_t BoxLimit = 1023;

// text with its "%hs" and "%s" conversions replaced by the 8-bit inserts in order and "%%" by
// "%"; without inserts the text stays as it is.
std::u16string withInserts(const std::u16string& text, const char* first, const char* second)
{
    if (!first)
        return text;
    const char* inserts[2] = {first, second};
    int next = 0;
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%' || i + 1 == text.size()) {
            out += text[i];
        } else if (text[i + 1] == u'%') {
            out += u'%';
            ++i;
        } else {
            const std::size_t length = text.compare(i + 1, 2, u"hs") == 0 ? 3
                                       : text[i + 1] == u's'              ? 2
                                                                          : 0;
            if (length == 0 || next == 2 || !inserts[next]) {
                out += text[i];
                continue;
            }
            out += wideText(inserts[next++], BoxLimit);
            i += length - 1;
        }
    }
    return out;
}

} // namespace

void NarrowWideString(const WCHAR* source, char* target)
{
    std::size_t length = 0;
    while (source[length] != 0)
        ++length;
    const int room = static_cast<int>(3 * length + 1);
    if (WideCharToMultiByte(CP_UTF8, 0, source, -1, target, room, "?", nullptr) <= 0)
        *target = 0;
}

int IsPort25InUse()
{
    return localPortInUse(25) ? 1 : 0;
}

int ShowResourceMessage(UINT id, const char* first, const char* second)
{
    // Room for 511 characters of UTF-8 text.
    char loaded[StringLimit * 4];
    if (LoadString(libraryInstance, id, loaded, sizeof loaded) <= 0)
        return 0;
    std::u16string text = withInserts(wideText(loaded, StringLimit - 1), first, second);
    cutWideText(text, BoxLimit);
    return pluginMessageBox(id, text);
}

Str narrowedHostText(const WCHAR* text)
{
    WCHAR copy[512];
    std::size_t n = 0;
    if (text)
        for (; n < 511 && text[n] != 0; ++n)
            copy[n] = text[n];
    if (n == 511 && text[n] != 0 && copy[n - 1] >= 0xD800 && copy[n - 1] <= 0xDBFF)
        --n;
    copy[n] = 0;
    char narrow[3 * 511 + 1];
    NarrowWideString(copy, narrow);
    return Str(narrow);
}

Str narrowedHostText(const WCHAR* const* text)
{
    return narrowedHostText(text ? *text : nullptr);
}

void cutWideText(std::u16string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return;
    // A character outside the basic plane is not split.
    const bool splitsPair = limit > 0 && text[limit - 1] >= 0xD800 && text[limit - 1] <= 0xDBFF;
    text.resize(splitsPair ? limit - 1 : limit);
}

std::u16string wideText(const char* text, std::size_t limit)
{
    const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (needed <= 0)
        return {};
    std::vector<WCHAR> wide(static_cast<std::size_t>(needed));
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), needed);
    std::u16string out(wide.data());
    cutWideText(out, limit);
    return out;
}
