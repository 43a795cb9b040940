/*
 * Implements the 8-bit text class, where each byte of the ByteBuffer store is one symbol, together
 * with the factory that picks this class or NlsWchar by the locale's largest character size. Most
 * operations forward to ByteBuffer, or run C string and locale routines over data_ and length_.
 * Searches return -2 when nothing is found or an argument is out of range. The extracting calls
 * empty their output text before checking arguments. Number parsing runs in two steps: a fill
 * routine copies a checked picture of the text, with signs made ASCII, into a local buffer, and a
 * locale conversion then reads it and checks its range.
 */
#include "NlsString.h"

#include "CodePage.h"
#include "NlsWchar.h"
#include "RuntimeLocale.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

namespace
{
// Keeps the low 8 bits only, so 0x41 and 0x1241 both become the byte 0x41.
char byteOf(unsigned short sym)
{
    return static_cast<char>(sym & 0xFF);
}

// Widens through signed char, so the bytes 0x80 to 0xFF read as 0xFF80 to 0xFFFF, while bytes
// below 0x80 keep their value.
unsigned short symOf(char b)
{
    return static_cast<unsigned short>(static_cast<short>(static_cast<signed char>(b)));
}

// Texts beyond this many bytes are cut by truncateFrom, never inside a double-byte character.
constexpr int TruncateCap = 4095;

// The first byte of the locale's positive and negative sign strings, which the number parsers
// accept in place of '+' and '-'.
struct Signs {
    char plus;
    char minus;
};

// An empty locale string falls back to the ASCII sign, so the parsers always have a byte to match.
Signs localeSigns()
{
    std::string pos = RuntimeLocale::positiveSign();
    std::string neg = RuntimeLocale::negativeSign();
    return {pos.empty() ? '+' : pos[0], neg.empty() ? '-' : neg[0]};
}
} // namespace

// Code pages whose characters may take more than one byte get the wide delegate.
NlsString* NlsString::Create(int increaseLength, int resetLength)
{
    // The choice follows the locale at the moment of the call; a text already made keeps the class
    // set in its constructor.
    if (RuntimeLocale::mbCurMax() != 1)
        return new (std::nothrow) NlsWchar(increaseLength, resetLength);
    return new (std::nothrow) NlsString(increaseLength, resetLength);
}

NlsString* NlsString::Create(const char* p, int increaseLength, int resetLength)
{
    if (RuntimeLocale::mbCurMax() != 1)
        return new (std::nothrow) NlsWchar(p, increaseLength, resetLength);
    return new (std::nothrow) NlsString(p, increaseLength, resetLength);
}

NlsString* NlsString::Create(const NlsString& src, int increaseLength, int resetLength)
{
    // Dispatches on the stored class id, not the locale, so a copy keeps its source's form even
    // after the locale changes.
    if (src.classID_ == NlsStringClass)
        return new (std::nothrow) NlsString(src, increaseLength, resetLength);
    if (src.classID_ == NlsWcharClass)
        return new (std::nothrow)
            NlsWchar(static_cast<const NlsWchar&>(src), increaseLength, resetLength);
    return nullptr;
}

NlsString::NlsString(int increaseLength, int resetLength)
    : ByteBuffer(increaseLength, resetLength), classID_(NlsStringClass)
{
}

NlsString::NlsString(const NlsString& other, int increaseLength, int resetLength)
    : ByteBuffer(other, increaseLength, resetLength), classID_(NlsStringClass)
{
}

NlsString::NlsString(const char* p, int increaseLength, int resetLength)
    : ByteBuffer(p, increaseLength, resetLength), classID_(NlsStringClass)
{
}

NlsString::~NlsString() = default;

bool NlsString::operator==(const char* p) const
{
    return ByteBuffer::operator==(p);
}
bool NlsString::operator!=(const char* p) const
{
    return !(*this == p);
}
void NlsString::setResetLength(int n)
{
    ByteBuffer::setResetLength(n);
}
void NlsString::setIncreaseLength(int n)
{
    ByteBuffer::setIncreaseLength(n);
}
bool NlsString::reset()
{
    return ByteBuffer::reset();
}
bool NlsString::clean()
{
    return ByteBuffer::clean();
}
bool NlsString::setPerceivedLength(int n)
{
    return ByteBuffer::setPerceivedLength(n);
}

NlsString* NlsString::clone() const
{
    // Passes this text's own growth settings, so the copy grows and shrinks the same way.
    return Create(*this, _StorageIncr, _ResetLength);
}

NlsString& NlsString::operator=(const char* p)
{
    ByteBuffer::operator=(p);
    return *this;
}

NlsString& NlsString::operator=(const NlsString& other)
{
    ByteBuffer::operator=(other);
    return *this;
}

bool NlsString::loadBuffer(const char* p, int n)
{
    return ByteBuffer::loadBuffer(p, n);
}

bool NlsString::appendCharArray(const char* p, int n)
{
    return ByteBuffer::appendCharArray(p, n);
}

bool NlsString::toInt64(double v)
{
    return ByteBuffer::toInt64(v);
}

int NlsString::numBytesAllocated() const
{
    // Counts the object itself on top of the heap bytes that ByteBuffer reports.
    return ByteBuffer::numBytesAllocated() + static_cast<int>(sizeof(*this));
}

int NlsString::numSyms() const
{
    // One byte is one symbol here, so the byte count is the symbol count.
    return numBytes();
}

unsigned short NlsString::operator[](int pos) const
{
    // An out-of-range position or an absent store reads as 0, the same value as a NUL symbol.
    if (!data_ || pos < 0 || pos >= length_)
        return 0;
    return symOf(data_[pos]);
}

bool NlsString::operator==(const NlsString& other) const
{
    // Texts of different classes never compare equal, even when their bytes are identical.
    return classID_ == other.classID_ && ByteBuffer::operator==(other);
}

int NlsString::forwardSearch(unsigned short sym, int start) const
{
    // -2 is the not-found value for every search here; a start outside the text also gives it.
    if (!data_ || start < 0 || start >= length_)
        return -2;
    const char b = byteOf(sym);
    for (int i = start; i < length_; ++i)
        if (data_[i] == b)
            return i;
    return -2;
}

int NlsString::forwardSearch(const NlsString& s, int start) const
{
    if (!data_ || !s.data_ || start < 0 || start >= length_)
        return -2;
    // strstr stops at the first NUL in either text, so bytes after an embedded NUL are never
    // searched. The result is counted from the start of the text, not from start.
    const char* hit = std::strstr(data_ + start, s.data_);
    return hit ? static_cast<int>(hit - data_) : -2;
}

int NlsString::reverseSearch(unsigned short sym, int start) const
{
    if (!data_ || start < 0 || start >= length_)
        return -2;
    const char b = byteOf(sym);
    // Walks from start down to index 0, so start itself is the first byte checked.
    for (int i = start; i >= 0; --i)
        if (data_[i] == b)
            return i;
    return -2;
}

int NlsString::reverseSearch(unsigned short sym) const
{
    // An empty text has no last index to start from, hence -2.
    return length_ > 0 ? reverseSearch(sym, length_ - 1) : -2;
}

int NlsString::spanOfSymsTakenFrom(const NlsString& set) const
{
    if (!data_ || !set.data_)
        return 0;
    // The number of leading bytes that all appear in set; 0 when either store is absent.
    return static_cast<int>(std::strspn(data_, set.data_));
}

int NlsString::whereIsFirstSymFrom(const NlsString& set) const
{
    if (!data_ || !set.data_)
        return -2;
    const char* hit = std::strpbrk(data_, set.data_);
    // The index of the first byte that appears anywhere in set.
    return hit ? static_cast<int>(hit - data_) : -2;
}

namespace
{
// An empty or absent text fails every class test, so isDigits on an empty text is false.
template <class Test> bool allBytes(const char* p, int n, Test test)
{
    if (!p || n == 0)
        return false;
    for (int i = 0; i < n; ++i)
        if (!test(static_cast<unsigned char>(p[i])))
            return false;
    return true;
}
} // namespace

bool NlsString::isWhiteSpace() const
{
    return allBytes(data_, length_, RuntimeLocale::isSpace);
}
bool NlsString::isDigits() const
{
    return allBytes(data_, length_, RuntimeLocale::isDigit);
}
bool NlsString::isHexDigits() const
{
    return allBytes(data_, length_, RuntimeLocale::isXDigit);
}
bool NlsString::isASCII() const
{
    // Bytes are tested unsigned, so 0x80 to 0xFF fail.
    return allBytes(data_, length_, [](int c) { return c < 0x80; });
}
bool NlsString::isAlphanumeric() const
{
    return allBytes(data_, length_, RuntimeLocale::isAlnum);
}
bool NlsString::isAlphabetic() const
{
    return allBytes(data_, length_, RuntimeLocale::isAlpha);
}

bool NlsString::subString(NlsString& out, int start) const
{
    // Takes every symbol from start to the end, as numSyms counts them; a start past the end makes
    // the count non-positive and the call fail.
    return subString(out, start, numSyms() - start);
}

// When out is this text, the cut is done in place. Otherwise out is emptied first, so a failed
// call leaves it empty. The count is clipped to what remains: "abcdef" with start 2 and count 10
// copies min(10, 4) = 4 bytes, "cdef".
bool NlsString::subString(NlsString& out, int start, int count) const
{
    if (&out == this) {
        NlsString& self = const_cast<NlsString&>(*this);
        if (start == 0) {
            // Cutting to a length the text does not reach leaves it as it is.
            if (count >= length_)
                return true;
            return self.setPerceivedLength(count);
        }
        if (!data_ || start < 0 || count <= 0 || start >= length_)
            return false;
        int n = std::min(count, length_ - start);
        // memmove, not memcpy, because source and destination overlap inside the same store.
        std::memmove(self.data_, data_ + start, static_cast<std::size_t>(n));
        return self.setPerceivedLength(n);
    }
    out.setPerceivedLength(0);
    if (!data_ || start < 0 || count <= 0 || start >= length_)
        return false;
    return out.appendCharArray(data_ + start, std::min(count, length_ - start));
}

bool NlsString::prefix(NlsString& out, unsigned short sym) const
{
    // A missing sym yields -2 as the count, which makes the call fail.
    return subString(out, 0, forwardSearch(sym, 0));
}

bool NlsString::suffix(NlsString& out, unsigned short sym) const
{
    // Everything after the last sym. A missing sym gives start -1, and a sym at the very end gives
    // a start equal to the length; both fail.
    return subString(out, reverseSearch(sym) + 1);
}

// Collects up to count non-space bytes from start, skipping white space; in token mode the first
// space after a collected byte stops it. last ends at the index of the last byte taken, or at
// start if none was. out gets the bytes only when exactly count were found; otherwise it stays
// empty, yet the call still returns true once its arguments pass. Example: "a b c" with start 0
// and count 2 takes "ab" with last 2; in token mode it stops at index 1 with one byte, so out
// stays empty.
bool NlsString::scanNonWhite(NlsString& out, int start, int count, int& last, bool token) const
{
    if (&out != this)
        out.setPerceivedLength(0);
    last = start;
    // start + count is summed in 64 bits, so a large count cannot wrap past the length check.
    if (!data_ || start < 0 || count < 0 || static_cast<long long>(start) + count > length_)
        return false;
    std::string got;
    for (int i = start; i < length_ && static_cast<int>(got.size()) < count; ++i) {
        if (RuntimeLocale::isSpace(static_cast<unsigned char>(data_[i]))) {
            if (token && !got.empty())
                break;
            continue;
        }
        got += data_[i];
        last = i;
    }
    // out is cleared here as well as above, for the case where out is this text.
    out.setPerceivedLength(0);
    if (static_cast<int>(got.size()) == count)
        out.appendCharArray(got.data(), count);
    return true;
}

bool NlsString::getNonWhiteSpaceSyms(NlsString& out, int start, int count, int& last) const
{
    return scanNonWhite(out, start, count, last, false);
}

bool NlsString::getToken(NlsString& out, int start, int count, int& last) const
{
    return scanNonWhite(out, start, count, last, true);
}

int NlsString::copyNValidBytesToBuffer(char* buf, int n) const
{
    if (!buf || n <= 0)
        return 0;
    int i = 0;
    // Copies up to n bytes and stops early at an embedded NUL. The terminator is written only when
    // a byte of room is left, so a full buffer ends without one.
    for (; i < n && i < length_ && data_[i] != '\0'; ++i)
        buf[i] = data_[i];
    if (i < n)
        buf[i] = '\0';
    return i;
}

bool NlsString::replaceSym(int pos, unsigned short sym)
{
    if (!data_ || pos < 0 || pos >= length_)
        return false;
    // A NUL ends the text there, as it does when appended.
    if (byteOf(sym) == '\0')
        return setPerceivedLength(pos);
    data_[pos] = byteOf(sym);
    return true;
}

bool NlsString::truncateFrom(int n)
{
    // A request at or above the cap is clipped to TruncateCap bytes. It is clipped one byte
    // shorter when IsDBCSLeadByteEx, under the code page passed, calls the byte at index
    // TruncateCap - 1 a lead byte, so that byte's partner is not cut off. Example: n 5000 on a
    // 5000-byte text whose byte 4094 is a lead byte keeps 4094 bytes.
    if (n >= TruncateCap) {
        n = TruncateCap;
        if (length_ > TruncateCap - 1 &&
            IsDBCSLeadByteEx(932, static_cast<unsigned char>(data_[TruncateCap - 1])))
            n = TruncateCap - 1;
    }
    // Cutting never lengthens: a limit at or past the length leaves the text as it is.
    if (n >= length_)
        return true;
    return setPerceivedLength(n);
}

bool NlsString::retainFrom(int n)
{
    if (!data_)
        return false;
    // Keeps the bytes from n to the end, in place.
    return subString(*this, n);
}

unsigned short NlsString::pop(unsigned char& error)
{
    // This class never sets error nonzero; an empty text pops 0.
    error = 0;
    if (!data_ || length_ == 0)
        return 0;
    unsigned short sym = symOf(data_[length_ - 1]);
    setPerceivedLength(length_ - 1);
    return sym;
}

bool NlsString::push(unsigned short sym)
{
    char b = byteOf(sym);
    // Only the low byte of sym is appended.
    return appendCharArray(&b, 1);
}

bool NlsString::addSyms(int where, unsigned short sym, int count)
{
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    // where 0 pads the front, 1 the back, and any other value both ends, so the text grows by
    // count or by twice count. The sum is taken in 64 bits and kept below INT_MAX, so the store
    // size with its terminator still fits an int.
    long long needed =
        static_cast<long long>(length_) + (where == 0 || where == 1 ? count : 2LL * count);
    if (needed > INT_MAX - 1)
        return false;
    if (needed > capacity_ && !resizeCharArray(static_cast<int>(needed)))
        return false;
    const char b = byteOf(sym);
    if (where != 1) {
        // The existing bytes slide right by count before the fill; the two ranges overlap.
        std::memmove(data_ + count, data_, static_cast<std::size_t>(length_));
        std::memset(data_, b, static_cast<std::size_t>(count));
        length_ += count;
    }
    if (where != 0) {
        std::memset(data_ + length_, b, static_cast<std::size_t>(count));
        length_ += count;
    }
    data_[length_] = '\0';
    // A NUL fill ends the text at its first NUL. Padding the front with NUL empties the text;
    // padding only the back leaves it as it was.
    if (b == '\0')
        length_ = static_cast<int>(std::strlen(data_));
    return true;
}

int NlsString::compareNSyms(const NlsString& other, int n, int start) const
{
    // Collates the n bytes from start in this text against the first n bytes of other, each
    // clipped to its length. -1 covers bad arguments and allocation failure.
    if (!data_ || !other.data_ || start < 0 || start >= length_ || n < 0)
        return -1;
    try {
        std::string a(data_ + start, static_cast<std::size_t>(std::min(n, length_ - start)));
        std::string b(other.data_, static_cast<std::size_t>(std::min(n, other.length_)));
        return RuntimeLocale::collate(a.c_str(), b.c_str());
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

bool NlsString::operator>(const NlsString& other) const
{
    // Whole texts are collated up to their first NUL; an absent store makes both orderings false.
    return data_ && other.data_ && RuntimeLocale::collate(data_, other.data_) > 0;
}

bool NlsString::operator<(const NlsString& other) const
{
    return data_ && other.data_ && RuntimeLocale::collate(data_, other.data_) < 0;
}

void NlsString::instd(std::istream& is)
{
    ByteBuffer::instd(is);
}

void NlsString::toUpper()
{
    // Maps byte by byte through the locale, so the length never changes.
    for (int i = 0; i < length_; ++i)
        data_[i] = static_cast<char>(RuntimeLocale::toUpper(static_cast<unsigned char>(data_[i])));
}

void NlsString::toLower()
{
    for (int i = 0; i < length_; ++i)
        data_[i] = static_cast<char>(RuntimeLocale::toLower(static_cast<unsigned char>(data_[i])));
}

NlsString& NlsString::operator+=(const char* p)
{
    appendCharArray(p, -1);
    return *this;
}

NlsString& NlsString::operator+=(const NlsString& other)
{
    // Passes the other text's byte count, so its bytes go in by length.
    appendCharArray(other.ptr(), other.numBytes());
    return *this;
}

bool NlsString::append(unsigned long v)
{
    return append(static_cast<long>(v));
}
bool NlsString::append(long v)
{
    return ByteBuffer::append(v);
}
bool NlsString::append(int v)
{
    return ByteBuffer::append(v);
}
bool NlsString::append(float v)
{
    return ByteBuffer::append(v);
}
bool NlsString::append(double v)
{
    return ByteBuffer::append(v);
}
bool NlsString::append(long double v)
{
    return ByteBuffer::append(v);
}

bool NlsString::appendBuffer(const char* p, int nbytes, int)
{
    // The symbol count is ignored, since one byte is one symbol here.
    return appendCharArray(p, nbytes);
}

// This class derives nothing from its bytes, so there is nothing to rebuild.
void NlsString::reconstruct() {}

// Skips leading white space, then copies an optional sign as the first byte, followed by digits; a
// locale sign is written as ASCII '+' or '-'. Copying stops at the first other byte or after max
// bytes, and everything after that must be white space. buf needs max + 1 bytes, because the NUL
// goes at buf[copied]. Example: "  -42 " gives "-42" and true; "42x" gives "42" and false.
bool NlsString::fillBufWithIntegerData(char* buf, int max) const
{
    if (!buf || max <= 0 || !data_)
        return false;
    const Signs signs = localeSigns();
    int i = 0;
    while (i < length_ && RuntimeLocale::isSpace(static_cast<unsigned char>(data_[i])))
        ++i;
    int copied = 0;
    for (; i < length_ && copied < max; ++i) {
        char c = data_[i];
        if (copied == 0 && (c == signs.plus || c == signs.minus))
            buf[copied++] = c == signs.minus ? '-' : '+';
        else if (RuntimeLocale::isDigit(static_cast<unsigned char>(c)))
            buf[copied++] = c;
        else
            break;
    }
    buf[copied] = '\0';
    for (; i < length_; ++i)
        if (!RuntimeLocale::isSpace(static_cast<unsigned char>(data_[i])))
            return false;
    return true;
}

bool NlsString::fillBufWithFloatData(char* buf, int max) const
{
    if (!buf || max <= 0 || !data_)
        return false;
    // The decimal point must be one ASCII byte, because it is matched byte by byte and copied as
    // is for the conversion.
    const std::string point = RuntimeLocale::decimalPoint();
    if (point.size() != 1 || static_cast<unsigned char>(point[0]) >= 0x80)
        return false;
    const Signs signs = localeSigns();
    int i = 0;
    while (i < length_ && RuntimeLocale::isSpace(static_cast<unsigned char>(data_[i])))
        ++i;
    int copied = 0, points = 0;
    bool exponent = false, exponentSigned = false;
    for (; i < length_ && copied < max; ++i) {
        char c = data_[i];
        // A sign is accepted only as the first byte or straight after the exponent letter.
        bool afterExponent = copied > 0 && (buf[copied - 1] == 'e' || buf[copied - 1] == 'E');
        if ((c == signs.plus || c == signs.minus) && (copied == 0 || afterExponent)) {
            buf[copied++] = c == signs.minus ? '-' : '+';
            exponentSigned = exponentSigned || afterExponent;
        } else if (RuntimeLocale::isDigit(static_cast<unsigned char>(c))) {
            buf[copied++] = c;
        } else if (c == point[0]) {
            // A second point stops the scan and fails the call.
            if (++points > 1)
                break;
            buf[copied++] = c;
        } else if ((c == 'e' || c == 'E') && !exponent) {
            exponent = true;
            buf[copied++] = c;
        } else {
            break;
        }
    }
    buf[copied] = '\0';
    // An exponent needs an explicit sign: "1e+5" passes, "1e5" fails.
    if (points > 1 || (exponent && !exponentSigned))
        return false;
    // A number may not end in an exponent letter or a sign, as in "2e+".
    if (copied > 0 && std::strchr("eE+-", buf[copied - 1]))
        return false;
    for (; i < length_; ++i)
        if (!RuntimeLocale::isSpace(static_cast<unsigned char>(data_[i])))
            return false;
    return true;
}

bool NlsString::toDouble(double& v, int max) const
{
    // buf holds the max bytes the fill may copy plus the NUL, so max must stay below 32.
    char buf[32];
    v = 0;
    if (!fillBufWithFloatData(buf, max))
        return false;
    char* end = nullptr;
    double d = RuntimeLocale::toDouble(buf, &end);
    // "e+5" or "." pass the character rules but hold no number.
    if (end == buf || *end != '\0')
        return false;
    v = d;
    return true;
}

bool NlsString::toInteger(long long& v, int max, bool isUnsigned) const
{
    char buf[32];
    v = 0;
    if (!fillBufWithIntegerData(buf, max))
        return false;
    char* end = nullptr;
    // errno is cleared first, so an ERANGE can only come from this conversion.
    errno = 0;
    long long n = RuntimeLocale::toLongLong(buf, &end, 10);
    if (end == buf || *end != '\0' || errno == ERANGE)
        return false;
    // A value that fits long long must still fit 32 bits: -2147483648 to 2147483647 when signed, 0
    // to 4294967295 when unsigned, so "4294967296" fails.
    bool fits = isUnsigned ? n >= 0 && n <= UINT32_MAX : n >= INT32_MIN && n <= INT32_MAX;
    if (!fits)
        return false;
    v = n;
    return true;
}

bool NlsString::floatVal(float& v) const
{
    double d;
    bool ok = toDouble(d, 14);
    v = static_cast<float>(d);
    return ok;
}

bool NlsString::floatVal(double& v) const
{
    return toDouble(v, 24);
}

bool NlsString::floatVal(long double& v) const
{
    double d;
    bool ok = toDouble(d, 24);
    v = d;
    return ok;
}

bool NlsString::intVal(int& v) const
{
    long long n;
    // 11 bytes fit "-2147483648". On failure v is 0, because toInteger clears n first.
    bool ok = toInteger(n, 11, false);
    v = static_cast<int>(n);
    return ok;
}

bool NlsString::intVal(long& v) const
{
    long long n;
    bool ok = toInteger(n, 11, false);
    v = static_cast<long>(n);
    return ok;
}

bool NlsString::intVal(unsigned long& v) const
{
    long long n;
    bool ok = toInteger(n, 11, true);
    v = static_cast<unsigned long>(n);
    return ok;
}

bool NlsString::stripSyms(int where, unsigned short sym)
{
    // Symbol tests go through the virtual search so a wide subclass strips whole characters.
    int begin = 0, end = numSyms();
    // where 0 strips the front only, 1 the back only, and any other value both ends. Each loop
    // stops at the first symbol that differs.
    if (where != 1)
        while (begin < end && forwardSearch(sym, begin) == begin)
            ++begin;
    if (where != 0)
        while (end > begin && reverseSearch(sym, end - 1) == end - 1)
            --end;
    // If nothing is left after stripping, the text is emptied; otherwise the kept range moves to
    // the front in place.
    if (begin == end)
        return setPerceivedLength(0);
    return subString(*this, begin, end - begin);
}
