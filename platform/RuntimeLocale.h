// The C runtime's locale as the client library sees it.
//
// The library keeps a locale object of its own instead of the process-wide one, so a host that
// calls setlocale() later (a Qt program, a Java VM) does not change how the library classifies,
// converts, collates or formats text. It starts as "C"; "the local multibyte code page" is the
// code set of the locale it is set to (UTF-8 when set from a UTF-8 locale). Every call is safe
// from any thread; setting it affects calls that start afterwards.
#pragma once

#include <cstddef>
#include <string>

namespace RuntimeLocale
{

// Switches to the named locale ("C", "de_DE.UTF-8", "" for the one the environment names).
// False, with the previous locale kept, when the system does not know the name.
bool set(const char* name);
// The name given to the last successful set ("C" at first).
std::string name();

// MB_CUR_MAX of the library's locale.
int mbCurMax();
// mbtowc without shift state: bytes of the character at p (at most n), 0 at a NUL, -1 when
// the bytes are not a valid character. out may be null.
int mbToWc(wchar_t* out, const char* p, std::size_t n);
// wctomb: bytes written to out (which holds at least mbCurMax() bytes), -1 when wc has none.
int wcToMb(char* out, wchar_t wc);
// mbstowcs / wcstombs: count converted, (size_t)-1 on an invalid sequence.
std::size_t mbsToWcs(wchar_t* out, const char* p, std::size_t n);
std::size_t wcsToMbs(char* out, const wchar_t* p, std::size_t n);

// Byte classes and case mappings (c is a byte value 0..255).
bool isSpace(int c);
bool isDigit(int c);
bool isXDigit(int c);
bool isAlnum(int c);
bool isAlpha(int c);
bool isUpper(int c);
bool isLower(int c);
int toUpper(int c);
int toLower(int c);

// Wide-character classes and case mappings.
bool isWSpace(unsigned wc);
bool isWDigit(unsigned wc);
bool isWXDigit(unsigned wc);
bool isWAlnum(unsigned wc);
bool isWAlpha(unsigned wc);
bool isWUpper(unsigned wc);
bool isWLower(unsigned wc);
unsigned toWUpper(unsigned wc);
unsigned toWLower(unsigned wc);

// strcoll / wcscoll.
int collate(const char* a, const char* b);
int collateWide(const wchar_t* a, const wchar_t* b);

// localeconv(): the positive and negative sign and the decimal point.
std::string positiveSign();
std::string negativeSign();
std::string decimalPoint();

// strtod / strtoll / strtoull.
double toDouble(const char* p, char** end);
long long toLongLong(const char* p, char** end, int base);
unsigned long long toULongLong(const char* p, char** end, int base);

// snprintf for text and integer conversions.
int format(char* buf, std::size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// One floating conversion ("%-13.6g", "%e", "%-308.0lf") applied to v, printed as the Windows
// C runtime prints it: an exponent has at least three digits ("1.23457e+006") and the field
// width counts them.
std::string formatDouble(const char* pattern, double v);

} // namespace RuntimeLocale
