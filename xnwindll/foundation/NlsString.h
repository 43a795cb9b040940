// The character ("symbol") operations behind Str for 8-bit text, where one symbol is one byte.
// A symbol passed in stands for the byte of its low 8 bits; a symbol read back is the byte
// taken as signed and widened (0xE9 reads as 0xFFE9). NlsWchar derives from it for multibyte
// code pages and keeps the same virtual table, so the order of the virtual members below is
// part of the library's binary interface.
#pragma once

#include "ByteBuffer.h"

#include <iosfwd>

class Str;

class NlsString : public ByteBuffer
{
    friend class Str;

public:
    enum ClassID : int { NlsStringClass = 0, NlsWcharClass = 1 };

    // The delegate for the library's current code page: NlsWchar when its characters may take
    // more than one byte, else NlsString. Null when out of memory.
    static NlsString* Create(int increaseLength = _StorageIncr, int resetLength = _ResetLength);
    static NlsString* Create(const char* p, int increaseLength = _StorageIncr,
                             int resetLength = _ResetLength);
    // A copy of src of src's own class; null for an unknown class id.
    static NlsString* Create(const NlsString& src, int increaseLength = _StorageIncr,
                             int resetLength = _ResetLength);

    // Virtual operations, in table order after the ByteBuffer ones.
    ~NlsString() override;
    bool operator==(const char* p) const override;
    bool operator!=(const char* p) const override;
    void setResetLength(int n) override;
    void setIncreaseLength(int n) override;
    bool reset() override;
    bool clean() override;
    bool setPerceivedLength(int n) override;
    virtual NlsString* clone() const;
    virtual NlsString& operator=(const char* p);
    virtual NlsString& operator=(const NlsString& other);
    virtual bool loadBuffer(const char* p, int n);
    virtual bool appendCharArray(const char* p, int n);
    virtual bool toInt64(double v);
    virtual int numBytesAllocated() const;
    virtual int numSyms() const;
    virtual unsigned short operator[](int pos) const;
    virtual bool operator==(const NlsString& other) const;
    virtual int forwardSearch(unsigned short sym, int start) const;
    virtual int forwardSearch(const NlsString& s, int start) const;
    virtual int reverseSearch(unsigned short sym, int start) const;
    virtual int reverseSearch(unsigned short sym) const;
    virtual int spanOfSymsTakenFrom(const NlsString& set) const;
    virtual int whereIsFirstSymFrom(const NlsString& set) const;
    virtual bool isWhiteSpace() const;
    virtual bool isDigits() const;
    virtual bool isHexDigits() const;
    virtual bool isASCII() const;
    virtual bool isAlphanumeric() const;
    virtual bool isAlphabetic() const;
    virtual bool subString(NlsString& out, int start) const;
    virtual bool subString(NlsString& out, int start, int count) const;
    virtual bool prefix(NlsString& out, unsigned short sym) const;
    virtual bool suffix(NlsString& out, unsigned short sym) const;
    virtual bool getNonWhiteSpaceSyms(NlsString& out, int start, int count, int& last) const;
    virtual bool getToken(NlsString& out, int start, int count, int& last) const;
    virtual int copyNValidBytesToBuffer(char* buf, int n) const;
    virtual bool replaceSym(int pos, unsigned short sym);
    virtual bool truncateFrom(int n);
    virtual bool retainFrom(int n);
    virtual unsigned short pop(unsigned char& error);
    virtual bool push(unsigned short sym);
    virtual bool addSyms(int where, unsigned short sym, int count);
    virtual int compareNSyms(const NlsString& other, int n, int start) const;
    virtual bool operator>(const NlsString& other) const;
    virtual bool operator<(const NlsString& other) const;
    virtual void instd(std::istream& is);
    virtual void toUpper();
    virtual void toLower();
    virtual NlsString& operator+=(const char* p);
    virtual NlsString& operator+=(const NlsString& other);
    virtual bool append(unsigned long v);
    virtual bool append(long v);
    virtual bool append(int v);
    virtual bool append(float v);
    virtual bool append(double v);
    virtual bool append(long double v);
    virtual bool appendBuffer(const char* p, int nbytes, int nsyms);

protected:
    // Rebuilds what a subclass derives from the bytes, after they were moved in from a Str.
    virtual void reconstruct();
    // Copy the text's number into buf (at most max bytes and a NUL) when the whole text, but
    // for white space around it, is one; false otherwise.
    virtual bool fillBufWithIntegerData(char* buf, int max) const;
    virtual bool fillBufWithFloatData(char* buf, int max) const;

public:
    ClassID getClassID() const { return classID_; }
    void outstd(std::ostream& os) const { ByteBuffer::outstd(os); }
    // where: 0 leading, 1 trailing, 2 both ends.
    bool stripSyms(int where, unsigned short sym);
    bool floatVal(float& v) const;
    bool floatVal(double& v) const;
    bool floatVal(long double& v) const;
    // Numbers that do not fit 32 bits (a Windows int or long) are refused.
    bool intVal(int& v) const;
    bool intVal(long& v) const;
    bool intVal(unsigned long& v) const;

protected:
    NlsString(int increaseLength = _StorageIncr, int resetLength = _ResetLength);
    NlsString(const NlsString& other, int increaseLength = _StorageIncr,
              int resetLength = _ResetLength);
    NlsString(const char* p, int increaseLength = _StorageIncr, int resetLength = _ResetLength);

    ClassID classID_;

private:
    bool scanNonWhite(NlsString& out, int start, int count, int& last, bool token) const;
    bool toDouble(double& v, int max) const;
    bool toInteger(long long& v, int max, bool isUnsigned) const;
};
