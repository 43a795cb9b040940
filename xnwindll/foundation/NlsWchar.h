// The symbol operations behind Str for multibyte code pages: every symbol is one character of
// the code page, held as a 16-bit value in a wide array of its own, while the ByteBuffer base
// keeps the same text as multibyte bytes, so a Str that reads the bytes directly sees every
// change. Characters beyond 16 bits are not representable as symbols.
//
// A byte that does not start a valid character of the code page reads back as the symbol of
// that byte (the signed byte widened, 0xE9 reads as 0xFFE9), yet is stored marked as a raw
// byte, so every rebuild of the bytes writes it back unchanged rather than as the character
// U+FFE9. Symbols that cannot be written in the code page, unpaired surrogates among them,
// are refused and leave the text as it was.
#pragma once

#include "NlsString.h"

class NlsWchar : public NlsString
{
public:
    enum Level { BytesOnly = 0, WideOnly = 1, Both = 2 };

    NlsWchar(int increaseLength = _StorageIncr, int resetLength = _ResetLength);
    NlsWchar(const char* p, int increaseLength = _StorageIncr, int resetLength = _ResetLength);
    NlsWchar(const NlsWchar& other, int increaseLength = _StorageIncr,
             int resetLength = _ResetLength);

    ~NlsWchar() override;
    bool operator==(const char* p) const override;
    void setResetLength(int n) override;
    void setIncreaseLength(int n) override;
    bool reset() override;
    bool clean() override;
    bool setPerceivedLength(int n) override;
    NlsString& operator=(const char* p) override;
    NlsString& operator=(const NlsString& other) override;
    bool loadBuffer(const char* p, int n) override;
    bool appendCharArray(const char* p, int n) override;
    bool toInt64(double v) override;
    int numBytesAllocated() const override;
    int numSyms() const override;
    unsigned short operator[](int pos) const override;
    bool operator==(const NlsString& other) const override;
    int forwardSearch(unsigned short sym, int start) const override;
    int forwardSearch(const NlsString& s, int start) const override;
    int reverseSearch(unsigned short sym, int start) const override;
    int reverseSearch(unsigned short sym) const override;
    int spanOfSymsTakenFrom(const NlsString& set) const override;
    int whereIsFirstSymFrom(const NlsString& set) const override;
    bool isWhiteSpace() const override;
    bool isDigits() const override;
    bool isHexDigits() const override;
    bool isASCII() const override;
    bool isAlphanumeric() const override;
    bool isAlphabetic() const override;
    bool subString(NlsString& out, int start, int count) const override;
    bool getNonWhiteSpaceSyms(NlsString& out, int start, int count, int& last) const override;
    bool getToken(NlsString& out, int start, int count, int& last) const override;
    int copyNValidBytesToBuffer(char* buf, int n) const override;
    bool replaceSym(int pos, unsigned short sym) override;
    bool truncateFrom(int n) override;
    bool retainFrom(int n) override;
    unsigned short pop(unsigned char& error) override;
    bool push(unsigned short sym) override;
    bool addSyms(int where, unsigned short sym, int count) override;
    int compareNSyms(const NlsString& other, int n, int start) const override;
    bool operator>(const NlsString& other) const override;
    bool operator<(const NlsString& other) const override;
    void instd(std::istream& is) override;
    void toUpper() override;
    void toLower() override;
    NlsString& operator+=(const char* p) override;
    NlsString& operator+=(const NlsString& other) override;
    bool append(unsigned long v) override;
    bool append(long v) override;
    bool append(int v) override;
    bool append(float v) override;
    bool append(double v) override;
    bool append(long double v) override;
    bool appendBuffer(const char* p, int nbytes, int nsyms) override;

    NlsWchar& operator=(const NlsWchar& other);

protected:
    void reconstruct() override;
    bool fillBufWithIntegerData(char* buf, int max) const override;
    bool fillBufWithFloatData(char* buf, int max) const override;

    bool resizeWcArray(int n);
    // Appends the symbols of the bytes at p, at most n of them (-1: the whole C string).
    bool appendWcharArray(const char* p, int n);
    bool reconstructBaseCharArray();
    bool reconstructWideCharArray();
    bool setWcsPerceivedLength(int n);
    bool protectedPush(unsigned short sym, Level level);
    static bool AppendWcharArray(NlsWchar& to, int count, const char* p, int n);
    static NlsWchar* DownCastNlsString(NlsString* s);
    static const NlsWchar* DownCastNlsString(const NlsString* s);

private:
    // Replaces both forms with the n symbols at syms (cut at a 0 symbol); false, with nothing
    // changed, when a symbol has no byte form or memory runs out.
    bool assignSyms(const unsigned short* syms, int n);
    // Decodes the bytes from byte offset `from` to the end and appends their symbols, first
    // re-reading any raw bytes at the end of the symbols, which the new bytes may complete.
    bool appendSymsOfBytes(int from);
    // After a byte-level change from offset `from` on: rebuild the symbols of the new bytes, or
    // put the bytes back to `oldLength` when that fails.
    bool syncAppended(int oldLength);
    bool scanNonWhite(NlsString& out, int start, int count, int& last, bool token) const;
    int find(unsigned short sym, int from, int to, int step) const;
    bool classTest(bool (*test)(unsigned sym)) const;
    template <class Map> void mapCase(Map map);
    bool projectAscii(NlsWchar& into) const;

    unsigned short* scratch_;
    unsigned short* wide_;
    int wideCapacity_;
    int scratchCapacity_;
    int wideIncrease_;
    int wideReset_;
    int symCount_;
};
