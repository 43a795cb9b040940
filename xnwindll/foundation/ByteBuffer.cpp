/*
 * Holds bytes in the 33-byte store inside the object until they pass 32, then in one malloc'ed
 * block. appendCharArray is the one path that writes bytes: the assignments and loads empty the
 * contents first and then append, and resizeCharArray decides every capacity, in steps of
 * increaseLength_. A NUL always follows the length_ bytes and length_ never counts a NUL, so the
 * contents end at the first NUL they were given. Source bytes lying inside the buffer itself are
 * copied out before any store can move.
 */
#include "ByteBuffer.h"

#include "RuntimeLocale.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>
#include <string>

namespace
{
// capacity_ counts bytes before the terminator, so the inline store holds 32 of them plus its NUL.
constexpr int InlineCapacity = 32;
// From this capacity on a heap block grows in proportion to its size.
constexpr int LargeBlock = 4096;

// True when p points into [begin, end]: appending or assigning a buffer's own bytes must copy
// them before the store they live in is emptied or replaced.
bool within(const char* p, const char* begin, const char* end)
{
    auto x = reinterpret_cast<std::uintptr_t>(p);
    return x >= reinterpret_cast<std::uintptr_t>(begin) &&
           x <= reinterpret_cast<std::uintptr_t>(end);
}
} // namespace

ByteBuffer::ByteBuffer(int increaseLength, int resetLength)
    : increaseLength_(increaseLength), resetLength_(resetLength), data_(store_),
      capacity_(InlineCapacity), length_(0)
{
    store_[0] = '\0';
}

ByteBuffer::ByteBuffer(const ByteBuffer& other, int increaseLength, int resetLength)
    : ByteBuffer(increaseLength, resetLength)
{
    appendCharArray(other.ptr(), other.numBytes());
}

ByteBuffer::ByteBuffer(const char* p, int increaseLength, int resetLength)
    : ByteBuffer(increaseLength, resetLength)
{
    appendCharArray(p, -1);
}

ByteBuffer::~ByteBuffer()
{
    if (data_ != store_)
        std::free(data_);
}

ByteBuffer* ByteBuffer::clone() const
{
    return new (std::nothrow) ByteBuffer(*this);
}

// Indexes outside the contents read as NUL instead of failing.
char ByteBuffer::getCharAtIndex(int i) const
{
    return i >= 0 && i < length_ ? data_[i] : '\0';
}

char* ByteBuffer::newCharArray() const
{
    char* p = static_cast<char*>(std::malloc(static_cast<std::size_t>(length_) + 1));
    if (!p)
        return nullptr;
    std::memcpy(p, ptr(), static_cast<std::size_t>(length_));
    p[length_] = '\0';
    return p;
}

// A zero or negative step is ignored, so the step kept stays positive.
void ByteBuffer::setIncreaseLength(int n)
{
    if (n > 0)
        increaseLength_ = n;
}

// Any value is taken; a negative one, such as the default -1, keeps reset() from shrinking the
// block.
void ByteBuffer::setResetLength(int n)
{
    resetLength_ = n;
}

ByteBuffer& ByteBuffer::operator=(const char* p)
{
    // The copy is bounded by the end of the store, its terminator included, since p need not start
    // at data_.
    if (p && data_ && within(p, data_, data_ + capacity_)) {
        std::string own(p, strnlen(p, static_cast<std::size_t>(data_ + capacity_ + 1 - p)));
        setPerceivedLength(0);
        appendCharArray(own.c_str(), static_cast<int>(own.size()));
        return *this;
    }
    setPerceivedLength(0);
    appendCharArray(p, -1);
    return *this;
}

ByteBuffer& ByteBuffer::operator+=(const char* p)
{
    appendCharArray(p, -1);
    return *this;
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other)
{
    if (this == &other)
        return *this;
    setPerceivedLength(0);
    if (other.data_)
        appendCharArray(other.data_, other.length_);
    // The growth settings are taken only after the bytes, so that append still grows by this
    // buffer's own step.
    resetLength_ = other.resetLength_;
    increaseLength_ = other.increaseLength_;
    return *this;
}

bool ByteBuffer::operator==(const ByteBuffer& other) const
{
    if (this == &other)
        return true;
    if (!data_ || !other.data_)
        return !data_ && !other.data_;
    return std::strcmp(data_, other.data_) == 0;
}

bool ByteBuffer::operator==(const char* p) const
{
    if (!data_ || !p)
        return !data_ && !p;
    return std::strcmp(data_, p) == 0;
}

bool ByteBuffer::operator!=(const char* p) const
{
    return !(*this == p);
}

// Takes at most n bytes, fewer when a NUL comes first; a null p empties the buffer and returns
// false, while an n of zero empties it and returns true.
bool ByteBuffer::loadBuffer(const char* p, int n)
{
    int count = 0;
    if (p)
        while (count < n && p[count] != '\0')
            ++count;
    if (p && data_ && within(p, data_, data_ + capacity_)) {
        std::string own(p, static_cast<std::size_t>(count));
        setPerceivedLength(0);
        return appendCharArray(own.data(), count);
    }
    setPerceivedLength(0);
    return appendCharArray(p, count);
}

bool ByteBuffer::appendCharArray(const char* p, int n)
{
    if (!p)
        return false;
    // A count measured here already ends at the first NUL.
    const bool measured = n == -1;
    if (measured)
        n = static_cast<int>(strnlen(p, INT_MAX));
    if (n < 0)
        return false;
    if (n == 0)
        return true;

    // The caller's bytes may be our own (s += s): take them out before the store can move.
    std::string own;
    // The copy goes no further than the first NUL or the end of the store, whichever comes first.
    if (data_ && within(p, data_, data_ + capacity_)) {
        std::size_t avail = static_cast<std::size_t>(data_ + capacity_ + 1 - p);
        own.assign(p, strnlen(p, std::min(avail, static_cast<std::size_t>(n))));
        p = own.data();
        n = static_cast<int>(own.size());
        if (n == 0)
            return true;
    }

    // Keeps length_ + n plus the terminator within int range.
    if (n > INT_MAX - 1 - length_)
        return false;
    int total = length_ + n;
    if (!data_ || total > capacity_) {
        if (!resizeCharArray(total))
            return false;
    }
    std::memcpy(data_ + length_, p, static_cast<std::size_t>(n));
    data_[total] = '\0';
    // A NUL among the appended bytes ends the contents there; the bytes before them were
    // measured when they came, so only the new ones are.
    length_ +=
        measured ? n : static_cast<int>(strnlen(data_ + length_, static_cast<std::size_t>(n)));
    return true;
}

// Grows to at least n in whole steps of increaseLength_ from the current capacity, or shrinks to
// exactly n, where anything below 0 counts as 0. From capacity 32 with step 32, n = 100 takes (100
// - 32 + 31) / 32 = 3 steps and gives 128.
bool ByteBuffer::resizeCharArray(int n)
{
    int m = n < 0 ? 0 : n;
    // Inline contents that fit need no change, and a shrink request on the inline store does
    // nothing either.
    if (data_ == store_ && n < InlineCapacity + 1)
        return true;

    long long c;
    if (capacity_ < m) {
        if (increaseLength_ < 1)
            increaseLength_ = 2;
        const long long steps =
            (static_cast<long long>(m) - capacity_ + increaseLength_ - 1) / increaseLength_;
        c = capacity_ + steps * increaseLength_;
        if (c > INT_MAX - 1)
            return false;
        // A large block grows by at least half its size (in whole steps), so that a text built
        // piece by piece is copied a bounded number of times rather than once per step.
        const long long half = (capacity_ / 2 + increaseLength_ - 1) / increaseLength_;
        // At capacity 8192 and step 32, a need of 8200 is one step, but half is (4096 + 31) / 32 =
        // 128 steps, so the block becomes 8192 + 128 * 32 = 12288.
        if (capacity_ >= LargeBlock && steps < half && capacity_ + half * increaseLength_ < INT_MAX)
            c = capacity_ + half * increaseLength_;
    } else {
        c = m;
    }

    if (c + 1 < InlineCapacity + 1) {
        // Back to the inline store, which holds at most its own capacity.
        if (data_ != store_) {
            if (length_ > InlineCapacity)
                length_ = InlineCapacity;
            std::memcpy(store_, data_, static_cast<std::size_t>(length_));
            std::free(data_);
            data_ = store_;
        }
        capacity_ = InlineCapacity;
    } else {
        // One byte more than c, for the terminator.
        char* block = static_cast<char*>(std::malloc(static_cast<std::size_t>(c) + 1));
        if (!block)
            return false;
        // A smaller store keeps only what fits.
        if (length_ > c)
            length_ = static_cast<int>(c);
        if (data_)
            std::memcpy(block, data_, static_cast<std::size_t>(length_));
        if (data_ != store_)
            std::free(data_);
        data_ = block;
        capacity_ = static_cast<int>(c);
    }
    data_[length_] = '\0';
    return true;
}

// Only moves the length and writes a NUL there; bytes between the old length and n are left as
// they were, and n beyond capacity_ fails.
bool ByteBuffer::setPerceivedLength(int n)
{
    if (!data_)
        return n == 0;
    if (n < 0 || n > capacity_)
        return false;
    data_[n] = '\0';
    length_ = n;
    return true;
}

// Empties the contents; the block shrinks to resetLength_ only when that is 0 or more and below
// the capacity, so the default -1 keeps the block.
bool ByteBuffer::reset()
{
    setPerceivedLength(0);
    if (resetLength_ >= 0 && capacity_ > resetLength_)
        return resizeCharArray(resetLength_);
    return true;
}

bool ByteBuffer::clean()
{
    // The inline store cannot hold longer contents; they are dropped rather than cut.
    if (length_ > InlineCapacity)
        setPerceivedLength(0);
    // -1 resolves to capacity 0, which brings a heap block back into the inline store and leaves
    // inline contents as they are.
    return resizeCharArray(-1);
}

// Writes the decimal length, one blank and the raw bytes, the form instd reads back.
void ByteBuffer::outstd(std::ostream& os) const
{
    os << length_ << ' ';
    os.write(ptr(), length_);
}

void ByteBuffer::instd(std::istream& is)
{
    int count = 0;
    is >> count;
    // A missing or unreadable count empties the buffer; a count of zero or less leaves it empty.
    if (!is) {
        setPerceivedLength(0);
        return;
    }
    // Skips the one blank outstd writes after the count.
    is.get();
    setPerceivedLength(0);
    // Read in pieces: a count larger than the stream gives what the stream holds, and no huge
    // block is allocated up front on a bad count.
    char chunk[4096];
    bool ended = false;
    while (count > 0 && is) {
        int want = count < static_cast<int>(sizeof chunk) ? count : static_cast<int>(sizeof chunk);
        is.read(chunk, want);
        int got = static_cast<int>(is.gcount());
        if (got <= 0)
            break;
        count -= got;
        // Bytes after the first NUL are still read, so the stream ends past the whole counted
        // record, but none of them are kept.
        if (!ended) {
            int n = static_cast<int>(strnlen(chunk, static_cast<std::size_t>(got)));
            appendCharArray(chunk, n);
            ended = n < got;
        }
    }
}

void ByteBuffer::moveBytes(ByteBuffer& from, ByteBuffer& to)
{
    if (from.data_ != from.store_) {
        // An inline target takes the block outright; between two blocks, from's bytes are copied
        // into to's block when that is at least as large, otherwise to takes from's larger block.
        if (to.data_ == to.store_) {
            to.data_ = from.data_;
            to.capacity_ = from.capacity_;
        } else if (from.capacity_ <= to.capacity_) {
            std::memcpy(to.data_, from.data_, static_cast<std::size_t>(from.length_));
            std::free(from.data_);
        } else {
            std::free(to.data_);
            to.data_ = from.data_;
            to.capacity_ = from.capacity_;
        }
        from.data_ = from.store_;
        from.capacity_ = InlineCapacity;
    } else {
        // Inline bytes number at most 32, which any target store holds.
        std::memcpy(to.data_, from.data_, static_cast<std::size_t>(from.length_));
    }
    to.length_ = from.length_;
    to.data_[to.length_] = '\0';
    to.increaseLength_ = from.increaseLength_;
    to.resetLength_ = from.resetLength_;
    from.length_ = 0;
    from.store_[0] = '\0';
}

bool ByteBuffer::append(long double v)
{
    return append(static_cast<double>(v));
}

bool ByteBuffer::append(double v)
{
    char conv[16];
    // The "%%" writes one percent sign, so conv becomes "%-13.6g": six significant digits,
    // left-aligned and padded with blanks to 13, which the cut below removes, so 3.5 gives "3.5".
    RuntimeLocale::format(conv, sizeof conv, "%%-%d.%dg", 13, 6);
    std::string text = RuntimeLocale::formatDouble(conv, v);
    std::size_t blank = text.find(' ');
    if (blank != std::string::npos)
        text.resize(blank);
    return appendCharArray(text.c_str(), static_cast<int>(text.size()));
}

bool ByteBuffer::append(float v)
{
    return append(static_cast<double>(v));
}

bool ByteBuffer::append(int v)
{
    char text[16];
    RuntimeLocale::format(text, sizeof text, "%d", v);
    return appendCharArray(text, -1);
}

bool ByteBuffer::append(long v)
{
    char text[16];
    RuntimeLocale::format(text, sizeof text, "%ld",
                          static_cast<long>(static_cast<std::int32_t>(v)));
    return appendCharArray(text, -1);
}

// Replaces the contents with v printed with no fraction digits, 1234.4 giving "1234"; the field is
// padded with trailing blanks, cut at the first blank.
bool ByteBuffer::toInt64(double v)
{
    std::string text = RuntimeLocale::formatDouble("%-308.0lf", v);
    std::size_t blank = text.find(' ');
    if (blank != std::string::npos)
        text.resize(blank);
    setPerceivedLength(0);
    return appendCharArray(text.c_str(), static_cast<int>(text.size()));
}
