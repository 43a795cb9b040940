// The growable, always NUL-terminated byte buffer under every string of the library. Up to 32
// bytes live in a store inside the object; longer contents move to one heap block that grows
// in fixed steps and that reset() can shrink back. The layout and the virtual table are part
// of the library's binary interface: Str and NlsString derive from it.
#pragma once

#include <iosfwd>

class ByteBuffer
{
public:
    static constexpr int _StorageIncr = 32;
    static constexpr int _ResetLength = -1;
    // Inline, so each library built from these sources (xnclntif, luzeph) holds its own copy
    // without the two clashing when one process loads both.
    static constexpr const char* _EmptyCharArray = "";

    ByteBuffer(int increaseLength = _StorageIncr, int resetLength = _ResetLength);
    ByteBuffer(const ByteBuffer& other, int increaseLength = _StorageIncr,
               int resetLength = _ResetLength);
    ByteBuffer(const char* p, int increaseLength = _StorageIncr, int resetLength = _ResetLength);

    // Virtual operations, in table order.
    virtual ~ByteBuffer();
    virtual bool operator==(const char* p) const;
    virtual bool operator!=(const char* p) const;
    virtual void setResetLength(int n);
    virtual void setIncreaseLength(int n);
    virtual bool reset();
    virtual bool clean();
    virtual bool setPerceivedLength(int n);

    ByteBuffer* clone() const;
    int numBytes() const { return length_; }
    int numBytesAllocated() const { return data_ == store_ ? 0 : capacity_ + 1; }
    bool isEmpty() const { return length_ == 0; }
    const char* ptr() const { return data_ ? data_ : _EmptyCharArray; }
    operator const char*() const { return ptr(); }
    char getCharAtIndex(int i) const;
    // A malloc'ed copy of the bytes, freed by the caller with free(); null when out of memory.
    char* newCharArray() const;

    ByteBuffer& operator=(const char* p);
    ByteBuffer& operator+=(const char* p);
    ByteBuffer& operator=(const ByteBuffer& other);
    bool operator==(const ByteBuffer& other) const;
    bool operator!=(const ByteBuffer& other) const { return !(*this == other); }

    bool loadBuffer(const char* p, int n);
    bool appendCharArray(const char* p, int n);
    bool resizeCharArray(int n);

    void outstd(std::ostream& os) const;
    void instd(std::istream& is);

    bool append(long double v);
    bool append(double v);
    bool append(float v);
    bool append(int v);
    // Printed as the 32-bit value a Windows long holds.
    bool append(long v);
    bool toInt64(double v);

protected:
    // Moves from's bytes, length and growth settings into to, whose contents they replace; to
    // takes over from's heap block where that saves a copy. from is left empty and inline.
    static void moveBytes(ByteBuffer& from, ByteBuffer& to);

    int increaseLength_;
    int resetLength_;
    char* data_;
    int capacity_;
    int length_;
    char store_[33];
};
