#include "CodePage.h"

#include "LastError.h"

#include <cstring>

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b)
{
    if (codePage != 932)
        return FALSE;
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? TRUE : FALSE;
}

namespace
{

constexpr char32_t Replacement = 0xFFFD;

// Decodes the UTF-8 character at s (n bytes left); sets used to the bytes it took.
char32_t decodeUtf8(const unsigned char* s, int n, int& used)
{
    used = 1;
    const unsigned char b = s[0];
    if (b < 0x80)
        return b;
    int more = 0;
    char32_t c = 0, least = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        more = 1, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        more = 3, c = b & 0x07, least = 0x10000;
    } else {
        return Replacement;
    }
    if (more >= n)
        return Replacement;
    for (int i = 1; i <= more; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return Replacement;
        c = (c << 6) | (s[i] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return Replacement;
    used = more + 1;
    return c;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR src, int srcLen, LPWSTR dst, int dstLen)
{
    if ((codePage != CP_ACP && codePage != CP_OEMCP && codePage != CP_UTF8) || !src ||
        srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int n = srcLen == -1 ? static_cast<int>(std::strlen(src)) + 1 : srcLen;
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    int written = 0;
    for (int i = 0; i < n;) {
        int used = 0;
        const char32_t c = decodeUtf8(s + i, n - i, used);
        i += used;
        const int units = c > 0xFFFF ? 2 : 1;
        if (dstLen > 0) {
            if (written + units > dstLen) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            if (units == 2) {
                dst[written] = static_cast<WCHAR>(0xD800 + ((c - 0x10000) >> 10));
                dst[written + 1] = static_cast<WCHAR>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                dst[written] = static_cast<WCHAR>(c);
            }
        }
        written += units;
    }
    return written;
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR, BOOL* usedDefault)
{
    if ((codePage != CP_ACP && codePage != CP_OEMCP && codePage != CP_UTF8) || !src ||
        srcLen < -1 || dstLen < 0 || (dstLen > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (usedDefault)
        *usedDefault = FALSE;
    int n = srcLen;
    if (n == -1) {
        n = 0;
        while (src[n] != 0)
            ++n;
        ++n;
    }
    int written = 0;
    for (int i = 0; i < n; ++i) {
        char32_t c = src[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 &&
            src[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = Replacement;
        }
        char bytes[4];
        int length = 0;
        if (c < 0x80) {
            bytes[length++] = static_cast<char>(c);
        } else if (c < 0x800) {
            bytes[length++] = static_cast<char>(0xC0 | (c >> 6));
            bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[length++] = static_cast<char>(0xE0 | (c >> 12));
            bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes[length++] = static_cast<char>(0xF0 | (c >> 18));
            bytes[length++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        if (dstLen > 0) {
            if (written + length > dstLen) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            std::memcpy(dst + written, bytes, static_cast<std::size_t>(length));
        }
        written += length;
    }
    return written;
}
