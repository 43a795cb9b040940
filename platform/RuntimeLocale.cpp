// The library's own C runtime locale: a locale_t made with newlocale and applied around each
// call with uselocale (or passed to the _l functions), never the process-wide setlocale().
#include "RuntimeLocale.h"

#include <atomic>
#include <cctype>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <locale.h>
#include <mutex>

namespace RuntimeLocale
{
namespace
{

// Locales once set stay alive: another thread may still be inside a call that uses one. They
// are few (a process sets its locale once or twice), and the list keeps them reachable.
struct Node {
    locale_t loc;
    // Exactly the text passed to set, so set("") records "" rather than the name the environment
    // resolved to.
    std::string name;
    // The node made before this one; retired heads the chain, which ends at the first node made.
    Node* next;
    // MB_CUR_MAX of the locale, taken once: asked for every new string, it would otherwise
    // switch the thread's locale twice each time.
    int mbCurMax;
};

// MB_CUR_MAX follows the calling thread's locale, so the thread is switched to l for the read and
// then back to the locale it had.
int mbCurMaxOf(locale_t l)
{
    locale_t old = uselocale(l);
    const int n = static_cast<int>(MB_CUR_MAX);
    uselocale(old);
    return n;
}
// setLock orders the lazy creation of the "C" node against set; current is read without it, and
// its acquire loads pair with the release stores so that a reader sees a fully built node.
std::mutex setLock;
Node* retired = nullptr;
std::atomic<Node*> current{nullptr};

// Double-checked lazy creation: after the first call, the unlocked load answers every call; two
// threads racing on the first call both take the lock, and the second finds the node the first
// stored.
Node* currentNode()
{
    Node* n = current.load(std::memory_order_acquire);
    if (n)
        return n;
    std::lock_guard<std::mutex> guard(setLock);
    n = current.load(std::memory_order_acquire);
    if (!n) {
        locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        n = new Node{c, "C", nullptr, mbCurMaxOf(c)};
        retired = n;
        current.store(n, std::memory_order_release);
    }
    return n;
}

locale_t loc()
{
    return currentNode()->loc;
}

// Makes the library's locale the calling thread's for the duration of one C runtime call.
class Scope
{
public:
    // uselocale returns the thread's previous locale, which old holds and the destructor restores,
    // so a host's own per-thread locale survives each call.
    Scope() : old(uselocale(loc())) {}
    ~Scope() { uselocale(old); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    locale_t old;
};

} // namespace

bool set(const char* localeName)
{
    if (!localeName)
        return false;
    // The locale is built before the lock is taken; an unknown name fails here and current keeps
    // its node.
    locale_t l = newlocale(LC_ALL_MASK, localeName, locale_t(0));
    if (!l)
        return false;
    currentNode();
    std::lock_guard<std::mutex> guard(setLock);
    // Nodes are only pushed, never popped: the old current stays in the chain because a reader may
    // have loaded it just before the store below.
    Node* n = new Node{l, localeName, retired, mbCurMaxOf(l)};
    retired = n;
    current.store(n, std::memory_order_release);
    return true;
}

std::string name()
{
    return currentNode()->name;
}

int mbCurMax()
{
    return currentNode()->mbCurMax;
}

// A fresh mbstate_t on each call means no shift state carries over; an incomplete sequence
// (mbrtowc's -2, such as only the byte 0xC3 of a two-byte UTF-8 character with n = 1) is reported
// as -1, like an invalid one.
int mbToWc(wchar_t* out, const char* p, std::size_t n)
{
    if (!p)
        return 0;
    Scope s;
    std::mbstate_t st{};
    wchar_t wc = 0;
    std::size_t r = std::mbrtowc(&wc, p, n, &st);
    if (r == static_cast<std::size_t>(-1) || r == static_cast<std::size_t>(-2))
        return -1;
    if (out)
        *out = wc;
    return static_cast<int>(r);
}

int wcToMb(char* out, wchar_t wc)
{
    Scope s;
    std::mbstate_t st{};
    std::size_t r = std::wcrtomb(out, wc, &st);
    return r == static_cast<std::size_t>(-1) ? -1 : static_cast<int>(r);
}

std::size_t mbsToWcs(wchar_t* out, const char* p, std::size_t n)
{
    Scope s;
    return std::mbstowcs(out, p, n);
}

std::size_t wcsToMbs(char* out, const wchar_t* p, std::size_t n)
{
    Scope s;
    return std::wcstombs(out, p, n);
}

bool isSpace(int c)
{
    // Masking with 0xFF turns a signed char value such as -61 into byte 195; -1 likewise becomes
    // 255 and is classified as that byte.
    return isspace_l(c & 0xFF, loc()) != 0;
}
bool isDigit(int c)
{
    return isdigit_l(c & 0xFF, loc()) != 0;
}
bool isXDigit(int c)
{
    return isxdigit_l(c & 0xFF, loc()) != 0;
}
bool isAlnum(int c)
{
    return isalnum_l(c & 0xFF, loc()) != 0;
}
bool isAlpha(int c)
{
    return isalpha_l(c & 0xFF, loc()) != 0;
}
bool isUpper(int c)
{
    return isupper_l(c & 0xFF, loc()) != 0;
}
bool isLower(int c)
{
    return islower_l(c & 0xFF, loc()) != 0;
}
int toUpper(int c)
{
    return toupper_l(c & 0xFF, loc());
}
int toLower(int c)
{
    return tolower_l(c & 0xFF, loc());
}

bool isWSpace(unsigned wc)
{
    return iswspace_l(wc, loc()) != 0;
}
bool isWDigit(unsigned wc)
{
    return iswdigit_l(wc, loc()) != 0;
}
bool isWXDigit(unsigned wc)
{
    return iswxdigit_l(wc, loc()) != 0;
}
bool isWAlnum(unsigned wc)
{
    return iswalnum_l(wc, loc()) != 0;
}
bool isWAlpha(unsigned wc)
{
    return iswalpha_l(wc, loc()) != 0;
}
bool isWUpper(unsigned wc)
{
    return iswupper_l(wc, loc()) != 0;
}
bool isWLower(unsigned wc)
{
    return iswlower_l(wc, loc()) != 0;
}
unsigned toWUpper(unsigned wc)
{
    return towupper_l(wc, loc());
}
unsigned toWLower(unsigned wc)
{
    return towlower_l(wc, loc());
}

int collate(const char* a, const char* b)
{
    // The _l forms take the locale as an argument and so need no Scope, unlike localeconv and the
    // printf calls.
    return strcoll_l(a, b, loc());
}
int collateWide(const wchar_t* a, const wchar_t* b)
{
    return wcscoll_l(a, b, loc());
}

std::string positiveSign()
{
    Scope s;
    // localeconv's result is static data that a later call may overwrite, so the text is copied
    // while the scope is active.
    return std::localeconv()->positive_sign;
}

std::string negativeSign()
{
    Scope s;
    return std::localeconv()->negative_sign;
}

std::string decimalPoint()
{
    Scope s;
    return std::localeconv()->decimal_point;
}

double toDouble(const char* p, char** end)
{
    return strtod_l(p, end, loc());
}

long long toLongLong(const char* p, char** end, int base)
{
    return strtoll_l(p, end, base, loc());
}

unsigned long long toULongLong(const char* p, char** end, int base)
{
    return strtoull_l(p, end, base, loc());
}

int format(char* buf, std::size_t size, const char* fmt, ...)
{
    Scope s;
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    return n;
}

// For "%-13.6g" and 1234567: flags "-", width 13, precision ".6", conversion g; "%.6g" prints
// "1.23457e+06", the exponent is widened to "006" for 12 characters, and one space is appended to
// reach 13.
std::string formatDouble(const char* pattern, double v)
{
    // Split the pattern into flags, width, precision and conversion; print without the width,
    // widen the exponent, then pad to the width the way printf would.
    std::string flags;
    // A null pattern, or one not starting with '%', parses as empty and yields "%g".
    const char* p = pattern && *pattern == '%' ? pattern + 1 : "";
    while (*p && std::strchr("-+ #0", *p))
        flags += *p++;
    int width = 0;
    while (*p >= '0' && *p <= '9')
        width = width * 10 + (*p++ - '0');
    std::string precision;
    if (*p == '.') {
        precision += *p++;
        while (*p >= '0' && *p <= '9')
            precision += *p++;
    }
    // Length modifiers such as the l in "%-308.0lf" are skipped, since a double needs none.
    while (*p == 'l' || *p == 'L' || *p == 'h')
        ++p;
    // The && *p is needed because strchr finds the terminator when *p is '\0'; any other
    // conversion letter also falls back to 'g'.
    char conv = std::strchr("eEfFgG", *p) && *p ? *p : 'g';

    std::string bare = "%";
    // '-' and '0' are left out because the width is applied by hand after the exponent is widened.
    for (char f : flags)
        if (f != '-' && f != '0')
            bare += f;
    bare += precision;
    bare += conv;

    std::string text;
    {
        Scope s;
        // The first call measures the text, the second prints into n + 1 bytes, and the resize
        // drops the terminator.
        int n = std::snprintf(nullptr, 0, bare.c_str(), v);
        if (n < 0)
            return std::string();
        text.resize(static_cast<std::size_t>(n) + 1);
        std::snprintf(text.data(), text.size(), bare.c_str(), v);
        text.resize(static_cast<std::size_t>(n));
    }

    if (conv != 'f' && conv != 'F') {
        // Only text whose last e or E is followed by a sign has an exponent; a %g result such as
        // "123" has none and is left as it is.
        std::size_t e = text.find_last_of("eE");
        if (e != std::string::npos && e + 1 < text.size() &&
            (text[e + 1] == '+' || text[e + 1] == '-')) {
            std::size_t digits = text.size() - (e + 2);
            if (digits < 3)
                text.insert(e + 2, 3 - digits, '0');
        }
    }

    if (static_cast<int>(text.size()) < width) {
        std::size_t pad = static_cast<std::size_t>(width) - text.size();
        // Infinity and NaN texts contain an n or no digit, so they are padded with spaces even
        // under '0': "%010f" of minus infinity gives six spaces before "-inf".
        bool finite = text.find_first_of("0123456789") != std::string::npos &&
                      text.find_first_of("nN") == std::string::npos;
        if (flags.find('-') != std::string::npos)
            text.append(pad, ' ');
        else if (flags.find('0') != std::string::npos && finite) {
            // Zeros go after a leading sign or space: "%012.1e" of -1.5 prints "-1.5e+00", which
            // is widened to "-1.5e+000" and then padded to "-0001.5e+000".
            std::size_t at = (!text.empty() && std::strchr("+- ", text[0])) ? 1 : 0;
            text.insert(at, pad, '0');
        } else
            text.insert(0, pad, ' ');
    }
    return text;
}

} // namespace RuntimeLocale
