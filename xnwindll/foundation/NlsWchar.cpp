/*
 * Implements the multibyte text class, which keeps two forms of one text in step: the encoded
 * bytes in the ByteBuffer store, and in wide_ one 16-bit symbol per decoded character, counted by
 * symCount_. Byte-side changes such as assignment, loading, appending and stream input go to
 * ByteBuffer first. The symbols are then rebuilt or extended through appendSymsOfBytes, and the
 * bytes are rolled back when decoding fails. Symbol-side changes build a new symbol sequence and
 * hand it to assignSyms, which rewrites both stores only after every symbol has encoded. scratch_
 * is a staging area for decoding, and bytes that are no character are kept as raw-marked symbols.
 */
#include "NlsWchar.h"

#include "RuntimeLocale.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{
// A byte that is no character of the code page is kept as an unpaired low surrogate, which no
// decoded character can be, so rebuilding the bytes knows to write the byte itself back.
constexpr unsigned short RawMark = 0xDC00;

// Matches 0xDC00 to 0xDCFF, with the raw byte in the low 8 bits: byte 0xE9 is kept as 0xDCE9.
bool isRaw(unsigned short sym)
{
    return (sym & 0xFF00) == RawMark;
}

// The whole range 0xD800 to 0xDFFF, which includes every raw mark.
bool isSurrogate(unsigned sym)
{
    return sym >= 0xD800 && sym <= 0xDFFF;
}

// The symbol a caller sees: a raw byte reads as the signed byte widened to 16 bits.
unsigned short visible(unsigned short sym)
{
    // Decoded characters show as themselves; raw 0xDC80 shows as 0xFF80, the value NlsString gives
    // the same byte.
    if (!isRaw(sym))
        return sym;
    return static_cast<unsigned short>(static_cast<short>(static_cast<signed char>(sym & 0xFF)));
}

// The symbol of the character at p (at most avail bytes) and its byte count; a byte that
// starts no character, or a character beyond 16 bits, is taken as one raw byte.
int decodeOne(const char* p, int avail, unsigned short& sym)
{
    wchar_t wc = 0;
    // The decoder never looks past the bytes it is given, nor past the locale's longest character.
    int max = std::min(avail, RuntimeLocale::mbCurMax());
    int n = RuntimeLocale::mbToWc(&wc, p, static_cast<std::size_t>(max));
    // A zero or failed result, a character above 0xFFFF and a decoded surrogate all take the raw
    // path. Decoding therefore never yields a surrogate other than a raw mark.
    if (n > 0 && static_cast<unsigned>(wc) <= 0xFFFF && !isSurrogate(static_cast<unsigned>(wc))) {
        sym = static_cast<unsigned short>(wc);
        return n;
    }
    sym = static_cast<unsigned short>(RawMark | static_cast<unsigned char>(*p));
    return 1;
}

// The bytes of one symbol into out (room for 8); -1 when it has none. A symbol up to 255
// without a character of its own stands for that byte.
int encodeOne(unsigned short sym, char* out)
{
    // A raw mark gives back its byte unchanged.
    if (isRaw(sym)) {
        out[0] = static_cast<char>(sym & 0xFF);
        return 1;
    }
    // A surrogate that is not a raw mark has no byte form.
    if (isSurrogate(sym))
        return -1;
    char buf[MB_LEN_MAX > 8 ? MB_LEN_MAX : 8];
    int n = RuntimeLocale::wcToMb(buf, static_cast<wchar_t>(sym));
    // Only encodings of 1 to 8 bytes are taken, which is the size of every caller's buffer.
    if (n > 0 && n <= 8) {
        std::memcpy(out, buf, static_cast<std::size_t>(n));
        return n;
    }
    // A symbol up to 0xFF that the locale cannot encode falls back to its single byte.
    if (sym <= 0xFF) {
        out[0] = static_cast<char>(sym);
        return 1;
    }
    return -1;
}

// A symbol a caller may store: one with a byte form that is not a surrogate (which would
// otherwise pass for a raw byte).
bool storable(unsigned short sym)
{
    char one[8];
    // Raw marks lie in the surrogate range, so a caller cannot store one directly; only decoding
    // makes them.
    return !isSurrogate(sym) && encodeOne(sym, one) > 0;
}

// The current capacity grown in whole steps until it holds needed symbols; -1 when that
// would not fit an int's worth of bytes.
int grownCapacity(int current, int needed, int increase)
{
    // A step below 1 becomes 2. The capacity grows from its current value, with -1 counting as 0,
    // in whole steps: current -1, needed 5 and step 16 give 16. The limit keeps (capacity + 1) * 2
    // bytes within an int.
    long long step = increase < 1 ? 2 : increase;
    long long c = std::max(current, 0);
    if (c < needed)
        c += (needed - c + step - 1) / step * step;
    return c > INT_MAX / 2 - 1 ? -1 : static_cast<int>(c);
}

std::wstring collatable(const unsigned short* syms, int n)
{
    std::wstring w;
    w.reserve(static_cast<std::size_t>(n));
    // Raw bytes go in as their visible value, so collation sees what operator[] returns.
    for (int i = 0; i < n; ++i)
        w.push_back(static_cast<wchar_t>(visible(syms[i])));
    return w;
}
} // namespace

// A capacity of -1 means that store is not allocated yet.
NlsWchar::NlsWchar(int increaseLength, int resetLength)
    : NlsString(increaseLength, resetLength), scratch_(nullptr), wide_(nullptr), wideCapacity_(-1),
      scratchCapacity_(-1), wideIncrease_(increaseLength), wideReset_(resetLength), symCount_(0)
{
    // Set after the base constructor, which marks the object as the 8-bit class.
    classID_ = NlsWcharClass;
}

NlsWchar::NlsWchar(const char* p, int increaseLength, int resetLength)
    : NlsWchar(increaseLength, resetLength)
{
    // If the bytes went in but could not be decoded, they are dropped so that the two forms agree.
    if (ByteBuffer::appendCharArray(p, -1) && !appendSymsOfBytes(0))
        ByteBuffer::setPerceivedLength(0);
}

// Copies through assignment, which rebuilds the symbols from the copied bytes.
NlsWchar::NlsWchar(const NlsWchar& other, int increaseLength, int resetLength)
    : NlsWchar(increaseLength, resetLength)
{
    *this = other;
}

NlsWchar::~NlsWchar()
{
    std::free(scratch_);
    std::free(wide_);
}

NlsWchar& NlsWchar::operator=(const NlsWchar& other)
{
    // This qualified call to the NlsString-typed assignment does the work for both overloads.
    NlsWchar::operator=(static_cast<const NlsString&>(other));
    return *this;
}

NlsWchar* NlsWchar::DownCastNlsString(NlsString* s)
{
    // Any class id from NlsWcharClass up is taken as this class; other texts give null.
    return s && s->getClassID() >= NlsWcharClass ? static_cast<NlsWchar*>(s) : nullptr;
}

const NlsWchar* NlsWchar::DownCastNlsString(const NlsString* s)
{
    return s && s->getClassID() >= NlsWcharClass ? static_cast<const NlsWchar*>(s) : nullptr;
}

// A negative n frees both symbol stores and empties the symbols. Otherwise a larger n grows the
// capacity in whole steps, and a smaller or equal n sets it exactly, so this call also shrinks. A
// new block is always allocated, with one extra slot for the terminating 0, and symbols beyond the
// new capacity are dropped.
bool NlsWchar::resizeWcArray(int n)
{
    if (n <= -1) {
        std::free(wide_);
        std::free(scratch_);
        wide_ = scratch_ = nullptr;
        wideCapacity_ = scratchCapacity_ = -1;
        symCount_ = 0;
        return true;
    }
    int capacity = n > wideCapacity_ ? grownCapacity(wideCapacity_, n, wideIncrease_) : n;
    if (capacity < 0)
        return false;
    auto* fresh = static_cast<unsigned short*>(
        std::malloc((static_cast<std::size_t>(capacity) + 1) * sizeof(unsigned short)));
    if (!fresh)
        return false;
    int keep = std::min(symCount_, capacity);
    if (wide_ && keep > 0)
        std::memcpy(fresh, wide_, static_cast<std::size_t>(keep) * sizeof(unsigned short));
    fresh[keep] = 0;
    std::free(wide_);
    wide_ = fresh;
    wideCapacity_ = capacity;
    symCount_ = keep;
    return true;
}

bool NlsWchar::appendWcharArray(const char* p, int n)
{
    if (!p)
        return false;
    // -1 means p is a C string; strnlen bounds the scan at INT_MAX.
    if (n == -1)
        n = static_cast<int>(strnlen(p, INT_MAX));
    if (n < 1)
        return true;
    // Every symbol takes at least one byte, so n symbols are room enough.
    if (n > scratchCapacity_) {
        int c = grownCapacity(scratchCapacity_, n, wideIncrease_);
        if (c < 0)
            return false;
        // The size is in 16-bit units plus a terminator slot; the old scratch block survives a
        // failed realloc.
        void* grown = std::realloc(scratch_, (static_cast<std::size_t>(c) + 1) * 2);
        if (!grown)
            return false;
        scratch_ = static_cast<unsigned short*>(grown);
        scratchCapacity_ = c;
    }
    int got = 0;
    // Decoding stops after n bytes or at a NUL, whichever comes first. decodeOne is given only the
    // bytes left before n.
    for (int at = 0; at < n && p[at] != '\0';)
        at += decodeOne(p + at, n - at, scratch_[got++]);
    // Room in wide_ is made only after decoding, once the exact count is known.
    if (symCount_ + got > wideCapacity_ && !resizeWcArray(symCount_ + got))
        return false;
    std::memcpy(wide_ + symCount_, scratch_, static_cast<std::size_t>(got) * 2);
    symCount_ += got;
    wide_[symCount_] = 0;
    return true;
}

bool NlsWchar::AppendWcharArray(NlsWchar& to, int count, const char* p, int n)
{
    // count is where the new symbols go; symbols past it are overwritten.
    to.symCount_ = count;
    return to.appendWcharArray(p, n);
}

// Decodes the bytes from offset from onward and adds their symbols after the current ones.
bool NlsWchar::appendSymsOfBytes(int from)
{
    const int oldCount = symCount_;
    // Raw bytes at the end may be the start of a character that the new bytes complete.
    while (symCount_ > 0 && from > 0 && isRaw(wide_[symCount_ - 1])) {
        // Each raw symbol stands for exactly one byte, so one step back in symbols is one step
        // back in bytes. Example: a text ending in a lone lead byte holds it raw. Appending its
        // trail byte, with from at the old length, backs up one and decodes the pair as one
        // symbol.
        --symCount_;
        --from;
    }
    // The first conversion allocates an empty symbol store, so the append has somewhere to write.
    if (!wide_ && !resizeWcArray(0))
        return false;
    if (!AppendWcharArray(*this, symCount_, data_ + from, length_ - from)) {
        // On failure the count returns to its value from before backing up, so the symbols still
        // match the old bytes.
        symCount_ = oldCount;
        wide_[symCount_] = 0;
        return false;
    }
    return true;
}

// Runs after each byte append; a failed decode cuts the bytes back to oldLength.
bool NlsWchar::syncAppended(int oldLength)
{
    if (appendSymsOfBytes(oldLength))
        return true;
    ByteBuffer::setPerceivedLength(oldLength);
    return false;
}

bool NlsWchar::reconstructWideCharArray()
{
    // Starts from an empty symbol list and decodes every byte; if that fails, the bytes are
    // emptied too, so the two forms agree.
    symCount_ = 0;
    if (wide_)
        wide_[0] = 0;
    if (appendSymsOfBytes(0))
        return true;
    ByteBuffer::setPerceivedLength(0);
    return false;
}

// Encodes syms up to n or up to the first 0, whichever comes first, into staged copies before
// touching either store, so an unencodable symbol leaves the text unchanged. Staging also lets
// syms point into wide_ itself, as an in-place subString does, even though the stores may be
// reallocated below. Example: symbols of 1, 2 and 1 bytes give length_ 4 and symCount_ 3.
bool NlsWchar::assignSyms(const unsigned short* syms, int n)
{
    try {
        std::vector<unsigned short> staged;
        std::string bytes;
        char one[8];
        for (int i = 0; i < n && syms[i] != 0; ++i) {
            int k = encodeOne(syms[i], one);
            if (k < 0)
                return false;
            bytes.append(one, static_cast<std::size_t>(k));
            staged.push_back(syms[i]);
        }
        const int nbytes = static_cast<int>(bytes.size());
        const int nsyms = static_cast<int>(staged.size());
        if (nbytes > capacity_ && !resizeCharArray(nbytes))
            return false;
        if (nsyms > wideCapacity_ && !resizeWcArray(nsyms))
            return false;
        std::memcpy(data_, bytes.data(), bytes.size());
        length_ = nbytes;
        data_[length_] = '\0';
        if (nsyms > 0)
            std::memcpy(wide_, staged.data(), staged.size() * 2);
        symCount_ = nsyms;
        if (wide_)
            wide_[symCount_] = 0;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool NlsWchar::reconstructBaseCharArray()
{
    // Re-encodes the bytes from the current symbols.
    return assignSyms(wide_, symCount_);
}

bool NlsWchar::setWcsPerceivedLength(int n)
{
    // Without a store, only a count of 0 is accepted. The bytes are not touched.
    if (!wide_)
        return n == 0;
    if (n < 0 || n > wideCapacity_)
        return false;
    wide_[n] = 0;
    symCount_ = n;
    return true;
}

// level picks the stores to write: WideOnly adds only the symbol and skips the byte-form check,
// BytesOnly adds only the bytes, and Both adds both. Room in each needed store is made before
// either is written, and a 0 symbol succeeds without adding anything.
bool NlsWchar::protectedPush(unsigned short sym, Level level)
{
    char bytes[8];
    int k = encodeOne(sym, bytes);
    if (level != WideOnly && (k < 0 || isSurrogate(sym)))
        return false;
    if (sym == 0)
        return true;
    if (level != BytesOnly && symCount_ + 1 > wideCapacity_ && !resizeWcArray(symCount_ + 1))
        return false;
    if (level != WideOnly && length_ + k > capacity_ && !resizeCharArray(length_ + k))
        return false;
    if (level != BytesOnly) {
        wide_[symCount_++] = sym;
        wide_[symCount_] = 0;
    }
    if (level != WideOnly) {
        std::memcpy(data_ + length_, bytes, static_cast<std::size_t>(k));
        length_ += k;
        data_[length_] = '\0';
    }
    return true;
}

void NlsWchar::reconstruct()
{
    reconstructWideCharArray();
}

bool NlsWchar::operator==(const char* p) const
{
    return ByteBuffer::operator==(p);
}

void NlsWchar::setResetLength(int n)
{
    ByteBuffer::setResetLength(n);
    // The reset length is kept for the symbol store too, for use by reset.
    wideReset_ = n;
}

void NlsWchar::setIncreaseLength(int n)
{
    // A step below 1 is ignored for both stores.
    if (n <= 0)
        return;
    ByteBuffer::setIncreaseLength(n);
    wideIncrease_ = n;
}

bool NlsWchar::reset()
{
    // Both forms are emptied before either store shrinks.
    ByteBuffer::setPerceivedLength(0);
    setWcsPerceivedLength(0);
    bool ok = true;
    // A negative reset length leaves the symbol store at its current size.
    if (wideReset_ >= 0 && wideCapacity_ > wideReset_)
        ok = resizeWcArray(wideReset_);
    return ByteBuffer::reset() && ok;
}

bool NlsWchar::clean()
{
    resizeWcArray(-1);
    if (!ByteBuffer::clean())
        return false;
    // Contents short enough for the inline store survive; their symbols with them.
    return length_ == 0 || reconstructWideCharArray();
}

bool NlsWchar::setPerceivedLength(int n)
{
    if (n < 0)
        return false;
    // Without symbols only 0 is accepted, and it empties the bytes.
    if (!wide_) {
        if (n != 0)
            return false;
        return ByteBuffer::setPerceivedLength(0);
    }
    if (n > wideCapacity_)
        return false;
    // Symbols past the count hold nothing current: the length stops at the count.
    if (n >= symCount_)
        return true;
    // n counts symbols, and the byte length is the sum of their encoded sizes. Example: symbols of
    // 1, 2 and 1 bytes cut to n 2 keep 3 bytes.
    int bytes = 0;
    char one[8];
    for (int i = 0; i < n; ++i)
        bytes += encodeOne(wide_[i], one);
    ByteBuffer::setPerceivedLength(bytes);
    return setWcsPerceivedLength(n);
}

NlsString& NlsWchar::operator=(const char* p)
{
    ByteBuffer::operator=(p);
    reconstructWideCharArray();
    return *this;
}

NlsString& NlsWchar::operator=(const NlsString& other)
{
    const NlsWchar* w = DownCastNlsString(&other);
    // Only another NlsWchar is copied; an 8-bit source, or this object itself, leaves the text
    // unchanged.
    if (!w || w == this)
        return *this;
    ByteBuffer::operator=(other);
    // The copy gets room for as many symbols as the other could hold.
    if (w->wideCapacity_ > wideCapacity_)
        resizeWcArray(w->wideCapacity_);
    // The symbols are rebuilt from the copied bytes rather than copied, and then the growth
    // settings follow the source.
    reconstructWideCharArray();
    wideIncrease_ = w->wideIncrease_;
    wideReset_ = w->wideReset_;
    return *this;
}

bool NlsWchar::loadBuffer(const char* p, int n)
{
    // The symbols are rebuilt even when loading fails, so they match whatever bytes remain.
    bool ok = ByteBuffer::loadBuffer(p, n);
    return reconstructWideCharArray() && ok;
}

// Only the bytes that were appended are converted: a count shorter than the C string at p
// must not add symbols of bytes that never reached the text.
bool NlsWchar::appendCharArray(const char* p, int n)
{
    const int old = length_;
    return ByteBuffer::appendCharArray(p, n) && syncAppended(old);
}

bool NlsWchar::toInt64(double v)
{
    bool ok = ByteBuffer::toInt64(v);
    return reconstructWideCharArray() && ok;
}

int NlsWchar::numBytesAllocated() const
{
    // Adds both symbol stores, each at its capacity plus a terminator slot, two bytes per slot.
    int n = ByteBuffer::numBytesAllocated() + static_cast<int>(sizeof(*this));
    if (wide_)
        n += (wideCapacity_ + 1) * 2;
    if (scratch_)
        n += (scratchCapacity_ + 1) * 2;
    return n;
}

int NlsWchar::numSyms() const
{
    return symCount_;
}

unsigned short NlsWchar::operator[](int pos) const
{
    if (!wide_ || pos < 0 || pos >= symCount_)
        return 0;
    // A raw byte reads back as its signed value widened to 16 bits.
    return visible(wide_[pos]);
}

bool NlsWchar::operator==(const NlsString& other) const
{
    const NlsWchar* w = DownCastNlsString(&other);
    if (!w)
        return false;
    // Two empty texts are equal whether or not either ever held symbols.
    if (symCount_ != w->symCount_)
        return false;
    // Symbols are compared as stored, raw marks included; an 8-bit text never equals this class.
    return symCount_ == 0 ||
           std::memcmp(wide_, w->wide_, static_cast<std::size_t>(symCount_) * 2) == 0;
}

// Steps from from toward to, with to excluded, comparing visible values, so a search for 0xFF80
// finds the raw byte 0x80.
int NlsWchar::find(unsigned short sym, int from, int to, int step) const
{
    for (int i = from; i != to; i += step)
        if (visible(wide_[i]) == sym)
            return i;
    return -2;
}

int NlsWchar::forwardSearch(unsigned short sym, int start) const
{
    if (!wide_ || start < 0 || start >= symCount_)
        return -2;
    return find(sym, start, symCount_, 1);
}

int NlsWchar::forwardSearch(const NlsString& s, int start) const
{
    const NlsWchar* w = DownCastNlsString(&s);
    if (!w || !wide_ || start < 0 || start >= symCount_)
        return -2;
    // An empty needle matches at start.
    if (w->symCount_ == 0)
        return start;
    const unsigned short* end = wide_ + symCount_;
    const unsigned short* needle = w->wide_;
    // Matches whole symbols, so a hit never starts inside a multibyte character.
    const unsigned short* hit = std::search(static_cast<const unsigned short*>(wide_ + start), end,
                                            needle, needle + w->symCount_);
    return hit == end ? -2 : static_cast<int>(hit - wide_);
}

int NlsWchar::reverseSearch(unsigned short sym, int start) const
{
    if (!wide_ || start < 0 || start >= symCount_)
        return -2;
    return find(sym, start, -1, -1);
}

int NlsWchar::reverseSearch(unsigned short sym) const
{
    return symCount_ > 0 ? reverseSearch(sym, symCount_ - 1) : -2;
}

int NlsWchar::spanOfSymsTakenFrom(const NlsString& set) const
{
    const NlsWchar* w = DownCastNlsString(&set);
    if (!w || !wide_ || !w->wide_)
        return 0;
    const unsigned short* set0 = w->wide_;
    const unsigned short* setEnd = set0 + w->symCount_;
    int i = 0;
    // Counts the leading symbols found anywhere in set; an 8-bit set or an absent store gives 0.
    while (i < symCount_ && std::find(set0, setEnd, wide_[i]) != setEnd)
        ++i;
    return i;
}

int NlsWchar::whereIsFirstSymFrom(const NlsString& set) const
{
    const NlsWchar* w = DownCastNlsString(&set);
    if (!w || !wide_ || !w->wide_)
        return -2;
    const unsigned short* hit =
        std::find_first_of(wide_, wide_ + symCount_, w->wide_, w->wide_ + w->symCount_);
    return hit == wide_ + symCount_ ? -2 : static_cast<int>(hit - wide_);
}

bool NlsWchar::classTest(bool (*test)(unsigned sym)) const
{
    // An empty text fails, and a raw byte fails every class whatever the test says.
    if (symCount_ == 0)
        return false;
    for (int i = 0; i < symCount_; ++i)
        if (isRaw(wide_[i]) || !test(wide_[i]))
            return false;
    return true;
}

bool NlsWchar::isWhiteSpace() const
{
    return classTest(RuntimeLocale::isWSpace);
}
bool NlsWchar::isDigits() const
{
    return classTest(RuntimeLocale::isWDigit);
}
bool NlsWchar::isHexDigits() const
{
    return classTest(RuntimeLocale::isWXDigit);
}
bool NlsWchar::isASCII() const
{
    return classTest([](unsigned sym) { return sym < 0x80; });
}
bool NlsWchar::isAlphanumeric() const
{
    return classTest(RuntimeLocale::isWAlnum);
}
bool NlsWchar::isAlphabetic() const
{
    return classTest(RuntimeLocale::isWAlpha);
}

bool NlsWchar::subString(NlsString& out, int start, int count) const
{
    NlsWchar* o = DownCastNlsString(&out);
    if (!o)
        return false;
    if (o == this) {
        NlsWchar& self = const_cast<NlsWchar&>(*this);
        if (start == 0)
            return count >= 0 && self.setPerceivedLength(std::min(count, symCount_));
        if (!wide_ || start < 0 || count <= 0 || start >= symCount_)
            return false;
        // assignSyms stages the range before rewriting, so the source may lie inside this text's
        // own store.
        return self.assignSyms(wide_ + start, std::min(count, symCount_ - start));
    }
    // out is emptied first, so a failed call leaves it empty.
    o->setPerceivedLength(0);
    if (!wide_ || start < 0 || count <= 0 || start >= symCount_)
        return false;
    return o->assignSyms(wide_ + start, std::min(count, symCount_ - start));
}

// Follows the rules of the 8-bit scan, but over symbols; raw bytes never count as white space. out
// stays empty unless exactly count symbols were taken, and it is written as symbols and then
// encoded.
bool NlsWchar::scanNonWhite(NlsString& out, int start, int count, int& last, bool token) const
{
    NlsWchar* o = DownCastNlsString(&out);
    if (!o)
        return false;
    if (o != this)
        o->setPerceivedLength(0);
    last = start;
    // start + count is summed in 64 bits, so a large count cannot wrap past the check.
    if (!wide_ || start < 0 || count < 0 || static_cast<long long>(start) + count > symCount_)
        return false;
    try {
        std::vector<unsigned short> got;
        for (int i = start; i < symCount_ && static_cast<int>(got.size()) < count; ++i) {
            if (!isRaw(wide_[i]) && RuntimeLocale::isWSpace(wide_[i])) {
                if (token && !got.empty())
                    break;
                continue;
            }
            got.push_back(wide_[i]);
            last = i;
        }
        if (static_cast<int>(got.size()) != count)
            got.clear();
        o->assignSyms(got.data(), static_cast<int>(got.size()));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool NlsWchar::getNonWhiteSpaceSyms(NlsString& out, int start, int count, int& last) const
{
    return scanNonWhite(out, start, count, last, false);
}

bool NlsWchar::getToken(NlsString& out, int start, int count, int& last) const
{
    return scanNonWhite(out, start, count, last, true);
}

int NlsWchar::copyNValidBytesToBuffer(char* buf, int n) const
{
    if (!buf || n <= 0)
        return 0;
    int written = 0;
    char one[8];
    // Copies whole characters only: it stops before a symbol whose bytes would pass n, so no
    // character is split. Example: n 3 with symbols of 1, 2 and 1 bytes writes 3 bytes and no
    // terminator.
    for (int i = 0; i < symCount_; ++i) {
        int k = encodeOne(wide_[i], one);
        if (k < 0 || written + k > n)
            break;
        std::memcpy(buf + written, one, static_cast<std::size_t>(k));
        written += k;
    }
    if (written < n)
        buf[written] = '\0';
    return written;
}

bool NlsWchar::replaceSym(int pos, unsigned short sym)
{
    if (!wide_ || pos < 0 || pos >= symCount_)
        return false;
    // A 0 symbol passes the check; assignSyms stops at it, so the text ends just before pos. The
    // rewrite goes through a full copy, so both forms are encoded afresh.
    if (sym != 0 && !storable(sym))
        return false;
    try {
        std::vector<unsigned short> syms(wide_, wide_ + symCount_);
        syms[static_cast<std::size_t>(pos)] = sym;
        return assignSyms(syms.data(), symCount_);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool NlsWchar::truncateFrom(int n)
{
    // Counts symbols, not bytes, with no cap; a count past the end leaves the text as it is, and a
    // negative one fails.
    return subString(*this, 0, n);
}

bool NlsWchar::retainFrom(int n)
{
    if (!wide_)
        return false;
    // Keeps the symbols from n to the end; an n at or past the end fails.
    return subString(*this, n, symCount_ - n);
}

unsigned short NlsWchar::pop(unsigned char& error)
{
    error = 0;
    if (symCount_ == 0)
        return 0;
    unsigned short sym = visible(wide_[symCount_ - 1]);
    // Taking the last symbol empties the text, which gives the stores back as reset does.
    if (symCount_ == 1 ? !reset() : !setPerceivedLength(symCount_ - 1)) {
        // error 1 means the last symbol was read, but the text could not be shortened.
        error = 1;
        return 0;
    }
    return sym;
}

bool NlsWchar::push(unsigned short sym)
{
    return protectedPush(sym, Both);
}

bool NlsWchar::addSyms(int where, unsigned short sym, int count)
{
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    // A 0 symbol passes the check. Because assignSyms stops at the first 0, padding the front with
    // 0 empties the text, and padding only the back changes nothing.
    if (sym != 0 && !storable(sym))
        return false;
    // The text grows by count or by twice count, as in the 8-bit class; half of INT_MAX is the
    // limit, so the symbol store's size in bytes fits an int.
    long long total = symCount_ + (where == 0 || where == 1 ? count : 2LL * count);
    if (total > INT_MAX / 2)
        return false;
    try {
        std::vector<unsigned short> syms;
        syms.reserve(static_cast<std::size_t>(total));
        // The new sequence is built whole and encoded once, so a symbol that fails to encode
        // leaves the text unchanged.
        if (where != 1)
            syms.insert(syms.end(), static_cast<std::size_t>(count), sym);
        if (wide_)
            syms.insert(syms.end(), wide_, wide_ + symCount_);
        if (where != 0)
            syms.insert(syms.end(), static_cast<std::size_t>(count), sym);
        return assignSyms(syms.data(), static_cast<int>(syms.size()));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int NlsWchar::compareNSyms(const NlsString& other, int n, int start) const
{
    const NlsWchar* w = DownCastNlsString(&other);
    if (!w || !wide_ || !w->wide_ || start < 0 || start >= symCount_ || n < 0)
        return -1;
    try {
        // Collates visible values: n symbols from start against the first n of other, each clipped
        // to its count.
        std::wstring a = collatable(wide_ + start, std::min(n, symCount_ - start));
        std::wstring b = collatable(w->wide_, std::min(n, w->symCount_));
        return RuntimeLocale::collateWide(a.c_str(), b.c_str());
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

bool NlsWchar::operator>(const NlsString& other) const
{
    const NlsWchar* w = DownCastNlsString(&other);
    // An 8-bit text or an absent store makes both orderings false.
    if (!w || !wide_ || !w->wide_)
        return false;
    return RuntimeLocale::collateWide(collatable(wide_, symCount_).c_str(),
                                      collatable(w->wide_, w->symCount_).c_str()) > 0;
}

bool NlsWchar::operator<(const NlsString& other) const
{
    const NlsWchar* w = DownCastNlsString(&other);
    if (!w || !wide_ || !w->wide_)
        return false;
    return RuntimeLocale::collateWide(collatable(wide_, symCount_).c_str(),
                                      collatable(w->wide_, w->symCount_).c_str()) < 0;
}

void NlsWchar::instd(std::istream& is)
{
    ByteBuffer::instd(is);
    reconstructWideCharArray();
}

template <class Map> void NlsWchar::mapCase(Map map)
{
    try {
        std::vector<unsigned short> syms(wide_, wide_ + symCount_);
        for (unsigned short& s : syms) {
            // Raw bytes are left as they are, and a mapping to a value beyond 16 bits or to a
            // surrogate is ignored for that symbol.
            if (isRaw(s))
                continue;
            unsigned m = map(s);
            if (m <= 0xFFFF && !isSurrogate(m))
                s = static_cast<unsigned short>(m);
        }
        // If a mapped symbol has no byte form, assignSyms refuses it and the text keeps its old
        // case.
        assignSyms(syms.data(), symCount_);
    } catch (const std::bad_alloc&) {
    }
}

void NlsWchar::toUpper()
{
    if (wide_)
        mapCase(RuntimeLocale::toWUpper);
}

void NlsWchar::toLower()
{
    if (wide_)
        mapCase(RuntimeLocale::toWLower);
}

NlsString& NlsWchar::operator+=(const char* p)
{
    appendCharArray(p, -1);
    return *this;
}

NlsString& NlsWchar::operator+=(const NlsString& other)
{
    // Only another NlsWchar is appended, and an 8-bit text is ignored; its bytes go in and are
    // decoded afresh.
    if (DownCastNlsString(&other))
        appendCharArray(other.ptr(), other.numBytes());
    return *this;
}

bool NlsWchar::append(unsigned long v)
{
    return append(static_cast<long>(v));
}

bool NlsWchar::append(long v)
{
    const int old = length_;
    // The formatted digits are decoded right after they are appended, and the bytes are rolled
    // back if that fails.
    return ByteBuffer::append(v) && syncAppended(old);
}

bool NlsWchar::append(int v)
{
    const int old = length_;
    return ByteBuffer::append(v) && syncAppended(old);
}

bool NlsWchar::append(float v)
{
    // Formatted as a double.
    return append(static_cast<double>(v));
}

bool NlsWchar::append(double v)
{
    const int old = length_;
    return ByteBuffer::append(v) && syncAppended(old);
}

bool NlsWchar::append(long double v)
{
    return append(static_cast<double>(v));
}

// The symbols come from the bytes actually appended; a symbol count given by the caller
// cannot be trusted to match them.
bool NlsWchar::appendBuffer(const char* p, int nbytes, int)
{
    return appendCharArray(p, nbytes);
}

// The number rules of the 8-bit class run over an ASCII picture of the symbols: white space
// as a blank, ASCII as itself, anything else as a byte no rule accepts.
bool NlsWchar::projectAscii(NlsWchar& into) const
{
    try {
        std::string text;
        for (int i = 0; i < symCount_; ++i) {
            unsigned short s = wide_[i];
            if (!isRaw(s) && RuntimeLocale::isWSpace(s))
                text += ' ';
            else if (s < 0x80 && s != 0)
                text += static_cast<char>(s);
            else
                text += '\x7F';
        }
        // into gets bytes only, through the ByteBuffer calls, and no symbols; the 8-bit fill
        // routines read nothing else.
        into.ByteBuffer::setPerceivedLength(0);
        return into.ByteBuffer::appendCharArray(text.c_str(), static_cast<int>(text.size()));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool NlsWchar::fillBufWithIntegerData(char* buf, int max) const
{
    NlsWchar ascii;
    // The qualified call runs the 8-bit rules on the picture; an unqualified call would dispatch
    // back to this override.
    return projectAscii(ascii) && ascii.NlsString::fillBufWithIntegerData(buf, max);
}

bool NlsWchar::fillBufWithFloatData(char* buf, int max) const
{
    NlsWchar ascii;
    return projectAscii(ascii) && ascii.NlsString::fillBufWithFloatData(buf, max);
}
