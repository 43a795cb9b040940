/*
 * Converts between UTF-8 bytes and UTF-16 units in the manner of the Windows conversion calls, and
 * finds character boundaries in UTF-8 text. Each conversion builds its whole result in a local
 * string and hands it to copyOut, which either reports the size needed or copies the result out,
 * so a size query and the real call run the same loop. Any byte that does not begin a well-formed
 * sequence decodes to the code point of equal value.
 */
#include "CodePage.h"

#include "LastError.h"

#include <cstring>
#include <string>

size_t Utf8Boundary(const char* text, size_t size, size_t n)
{
    if (n >= size)
        return n;
    // Steps back over continuation bytes (10xxxxxx) to their lead byte; at 0 it stops even on a
    // continuation byte.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

size_t Utf8CharactersEnd(const char* text, size_t size, size_t characters)
{
    for (size_t i = 0; i < size; ++i) {
        // The count goes down at each lead byte, and the lead byte that finds it already at zero
        // starts the first character past the count: for the bytes 61 C3 A9 62 and 2 characters,
        // the leads at 0 and 1 count it down and 3 is returned.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters-- == 0)
            return i;
    }
    return size;
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b)
{
    if (codePage != 932)
        return FALSE;
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? TRUE : FALSE;
}

namespace
{

bool knownCodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_UTF8;
}

// One code point from s at i (advancing i); a malformed sequence gives its first byte.
char32_t decodeUtf8(const unsigned char* s, int length, int& i)
{
    const unsigned char b = s[i];
    // C0, C1 and F5 to FF start no valid sequence, so like ASCII and stray continuation bytes they
    // get 0 and stand for themselves.
    const int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
    if (extra == 0 || i + extra >= length) {
        ++i;
        return b;
    }
    // Only the lead byte's payload bits are kept: for C3 A9, extra 1 keeps 0x03, and the loop then
    // adds 0x29 to make 0xE9.
    char32_t cp = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) {
            ++i;
            return b;
        }
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms (a value a shorter sequence could hold), values past Unicode and surrogate
    // halves are refused, so the lead byte again stands for itself.
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return b;
    }
    i += extra + 1;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

template <class C> int copyOut(const std::basic_string<C>& text, C* dst, int dstLength)
{
    const int n = static_cast<int>(text.size());
    if (dstLength == 0)
        return n;
    if (!dst || dstLength < n) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, text.data(), text.size() * sizeof(C));
    return n;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR src, int srcLength, LPWSTR dst,
                        int dstLength)
{
    if (!knownCodePage(codePage) || !src || srcLength < -1 || dstLength < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int length = srcLength == -1 ? static_cast<int>(std::strlen(src)) + 1 : srcLength;
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    std::u16string out;
    for (int i = 0; i < length;) {
        char32_t cp = decodeUtf8(s, length, i);
        // A code point past 16 bits becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // giving 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (cp >> 10));
            out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return copyOut(out, dst, dstLength);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int srcLength, LPSTR dst,
                        int dstLength, LPCSTR defaultChar, BOOL* usedDefault)
{
    if (!knownCodePage(codePage) || !src || srcLength < -1 || dstLength < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int length = srcLength;
    if (length == -1) {
        length = 0;
        while (src[length])
            ++length;
        ++length;
    }
    if (usedDefault)
        *usedDefault = FALSE;
    std::string out;
    for (int i = 0; i < length; ++i) {
        const char16_t u = src[i];
        // Only a high half followed by a low half joins into one code point; a low half first, or
        // a lone half, falls to the branch below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < length && src[i + 1] >= 0xDC00 &&
            src[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (src[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out += defaultChar ? defaultChar : "?";
            if (usedDefault)
                *usedDefault = TRUE;
        } else {
            appendUtf8(out, u);
        }
    }
    return copyOut(out, dst, dstLength);
}
