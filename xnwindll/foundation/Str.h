// The string type of every interface of the client library: bytes in the local multibyte code
// page, always NUL-terminated, with value semantics. Byte-level work is done by the ByteBuffer
// base. Operations that must know where characters ("symbols") begin and end go to a delegate
// NlsString, created on first use, which from then on holds the bytes. Positions are 0-based
// symbol indexes; a search that finds nothing answers -2.
#pragma once

#include "ByteBuffer.h"

#include <cstdarg>
#include <iosfwd>

class NlsString;
template <class T> class SimpleList;

class Str : public ByteBuffer
{
public:
    enum LocationSpecifier { Leading = 0, Trailing = 1, BothEnds = 2 };

    static inline unsigned char _ShouldRecycle = 0;

    Str();
    Str(const char* p);
    // The copy has no delegate and the default growth settings.
    Str(const Str& other);

    // Virtual operations, in table order.
    ~Str() override;
    bool operator==(const char* p) const override;
    bool operator!=(const char* p) const override;
    void setResetLength(int n) override;
    void setIncreaseLength(int n) override;
    bool reset() override;
    // Releases the delegate; the string is then empty.
    bool clean() override;
    bool setPerceivedLength(int n) override;

    Str& operator=(const Str& other);
    Str& operator=(const char* p);
    Str* clone() const;

    // Byte level.
    const char* ptr() const;
    operator const char*() const { return ptr(); }
    int numBytes() const;
    bool isEmpty() const;
    char getCharAtIndex(int i) const;
    char* newCharArray() const;
    int numBytesAllocated() const;
    bool loadBuffer(const char* p, int n);
    bool appendCharArray(const char* p, int n);
    Str& operator+=(const char* p);
    Str& operator+=(const Str& other);
    bool append(const char* p);
    bool append(const Str& other);
    void outstd(std::ostream& os) const;
    void instd(std::istream& is);
    bool toInt64(double v);
    bool append(int v);
    bool append(long v);
    // Printed as a signed 32-bit number: (unsigned long)-1 appends "-1".
    bool append(unsigned long v);
    bool append(float v);
    bool append(double v);
    bool append(long double v);

    bool operator==(const Str& other) const;
    bool operator!=(const Str& other) const;

    // Symbol level.
    int numSyms() const;
    bool isWhiteSpace() const;
    bool isDigits() const;
    bool isHexDigits() const;
    bool isASCII() const;
    bool isAlphanumeric() const;
    bool isAlphabetic() const;
    void toUpper();
    void toLower();
    int forwardSearch(unsigned short sym, int start) const;
    int reverseSearch(unsigned short sym) const;
    int reverseSearch(unsigned short sym, int start) const;
    int forwardSearch(const Str& s, int start) const;
    int whereIsFirstSymFrom(const Str& set) const;
    int spanOfSymsTakenFrom(const Str& set) const;
    int compareNSyms(const Str& other, int n, int start) const;
    int copyNValidBytesToBuffer(char* buf, int n) const;
    bool stripSyms(LocationSpecifier where, unsigned short sym);
    bool addSyms(LocationSpecifier where, unsigned short sym, int count);
    bool replaceSym(int pos, unsigned short sym);
    bool truncateFrom(int n);
    bool retainFrom(int n);
    bool push(unsigned short sym);
    unsigned short pop(unsigned char& error);
    unsigned short operator[](int pos) const;
    bool operator>(const Str& other) const;
    bool operator<(const Str& other) const;
    bool floatVal(float& v) const;
    bool floatVal(double& v) const;
    bool floatVal(long double& v) const;
    bool intVal(int& v) const;
    bool intVal(long& v) const;
    bool intVal(unsigned long& v) const;
    bool subString(Str& out, int start) const;
    bool subString(Str& out, int start, int count) const;
    // This string becomes the first n symbols of src.
    bool copyNSyms(const Str& src, int n);
    bool prefix(Str& out, unsigned short sym) const;
    bool suffix(Str& out, unsigned short sym) const;
    bool getNonWhiteSpaceSyms(Str& out, int start, int count, int& last) const;
    bool getToken(Str& out, int start, int count, int& last) const;

    static bool IsWhiteSpace(unsigned short sym);
    static bool IsDigit(unsigned short sym);
    static bool IsHexDigit(unsigned short sym);
    static bool IsAlphanumeric(unsigned short sym);
    static bool IsAlphabetic(unsigned short sym);
    static bool IsUpper(unsigned short sym);
    static bool IsLower(unsigned short sym);
    static bool IsASCII(unsigned short sym);

    // Text utilities.
    // Wildcard match; "*" stands for any run of symbols.
    bool isMatch(const Str& pattern) const;
    // q is '"' or '\''.
    bool enquote(char q);
    bool dequote();
    bool findAndReplace(Str& out, const Str& find, const Str& repl) const;
    // Splits at white space, keeping quoted runs (quotes included) whole.
    bool tokenize(SimpleList<Str>& list) const;
    // delims: zero-terminated symbols; max -1 for no limit. Runs of delimiters separate the
    // pieces; their count is returned.
    int extract(const unsigned short* delims, SimpleList<Str>& out, int max) const;
    int extract(const unsigned short* delims, int max, Str* const array) const;
    // Moves the first piece to out and keeps the text from the delimiter after it: 2; 1 when
    // the piece was the last one, 0 when there was none.
    int extractAndRetain(const unsigned short* delims, Str& out);
    // Every sym ends a piece, also an empty one; max -1 for no limit.
    int split(unsigned short sym, SimpleList<Str>& out, int max) const;
    int split(unsigned short sym, int max, Str* const array) const;
    // Appends to out the text from src[pos + 1] to the next unescaped delim and leaves pos on
    // it; false when there is none.
    static bool AppendDelimitedStr(const Str& src, int& pos, unsigned short delim, Str& out,
                                   unsigned char keepBackslashes);
    // out: a window of the text with a caret under position pos.
    void showPosition(Str& out, int pos) const;
    // Replaces the contents with the next line of is; false at the end of the stream with
    // nothing read.
    bool getLine(std::istream& is);
    static bool GetWcharAndNumBytesFromString(unsigned short& sym, int& nbytes, const char* p);
    static char* strnstr(char* hay, const char* needle, long n);
    static char* strnchr(char* s, char c, long n);
    // Positional formatter: "%2$s%1$s" takes the arguments by position. Conversions
    // C E X c d e f i o p s u x; false, with out incomplete, on a format it cannot honour.
    static bool Format(Str& out, const char* fmt, ...);
    // The same over an argument list, which is copied and left as it was.
    static bool Format(va_list args, Str& out, const char* fmt);
    static void ShouldRecycle(unsigned char flag);
    void xcdb() {}

private:
    using PieceSink = bool (*)(void* context, const Str& piece);
    bool createDelegate() const;
    bool appendBuffer(const char* p, int nbytes, int nsyms);
    int symsOf(const Str& other) const;
    bool sameSym(unsigned short a, unsigned short b) const;
    bool isDelimiter(unsigned short sym, const unsigned short* delims) const;
    int extractPieces(const unsigned short* delims, int max, PieceSink sink, void* context) const;
    int splitPieces(unsigned short sym, int max, PieceSink sink, void* context) const;

    mutable NlsString* delegate_;
};

// A copy of left with right appended.
Str operator+(const Str& left, const Str& right);
// Reads one word: white space before it is skipped, the one after it consumed.
std::istream& operator>>(std::istream& is, Str& s);
