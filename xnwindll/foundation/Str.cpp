/*
 * A string type that keeps its bytes in its ByteBuffer base until an operation that works by
 * symbol is called. createDelegate then moves the bytes into an NlsString delegate, and from there
 * on every forwarding method reads and writes the delegate until clean deletes it. Byte-level
 * methods such as ptr, numBytes and the appends test delegate_ on each call, so callers never see
 * which one holds the text. Matching, quoting, find-and-replace, splitting and tokenizing are
 * built from numSyms, operator[], subString, forwardSearch and push. Format parses a printf-like
 * format with numbered positions and prints each conversion through RuntimeLocale.
 */
#include "Str.h"

#include "NlsString.h"
#include "RuntimeLocale.h"
#include "SimpleList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <new>
#include <string>

Str::Str() : ByteBuffer(_StorageIncr, _ResetLength), delegate_(nullptr) {}

Str::Str(const char* p) : ByteBuffer(_StorageIncr, _ResetLength), delegate_(nullptr)
{
    ByteBuffer::appendCharArray(p, -1);
}

// Only the bytes are copied, never the delegate, so the copy starts on its own buffer even when
// other had switched to a delegate.
Str::Str(const Str& other) : ByteBuffer(_StorageIncr, _ResetLength), delegate_(nullptr)
{
    ByteBuffer::appendCharArray(other.ptr(), other.numBytes());
}

Str::~Str()
{
    delete delegate_;
}

// The delegate takes over the string's bytes (and its heap block, where that saves a copy);
// the string's own buffer then stays empty on its inline store.
bool Str::createDelegate() const
{
    if (delegate_)
        return true;
    // The delegate is made with the growth settings the buffer had.
    NlsString* d = NlsString::Create(increaseLength_, resetLength_);
    if (!d)
        return false;
    // The method is const yet empties this string's own buffer, hence the cast; from here on ptr,
    // numBytes and the rest read the delegate instead.
    ByteBuffer::moveBytes(const_cast<Str&>(*this), *d);
    d->reconstruct();
    // Set only after Create succeeds, so on failure the string stays on its buffer and each symbol
    // operation returns its failure value.
    delegate_ = d;
    return true;
}

bool Str::operator==(const char* p) const
{
    // A null pointer compares unequal instead of reaching strcmp.
    return p && std::strcmp(ptr(), p) == 0;
}
bool Str::operator!=(const char* p) const
{
    return !(*this == p);
}

void Str::setResetLength(int n)
{
    if (delegate_)
        delegate_->setResetLength(n);
    else
        ByteBuffer::setResetLength(n);
}

void Str::setIncreaseLength(int n)
{
    if (delegate_)
        delegate_->setIncreaseLength(n);
    else
        ByteBuffer::setIncreaseLength(n);
}

bool Str::reset()
{
    return delegate_ ? delegate_->reset() : ByteBuffer::reset();
}

bool Str::clean()
{
    // A string with a delegate is cleaned in the delegate, which is then deleted so the string
    // falls back to its emptied buffer; if the delegate's clean fails, the delegate stays and
    // false is returned.
    if (!delegate_)
        return ByteBuffer::clean();
    if (!delegate_->clean())
        return false;
    delete delegate_;
    delegate_ = nullptr;
    return ByteBuffer::setPerceivedLength(0);
}

bool Str::setPerceivedLength(int n)
{
    return delegate_ ? delegate_->setPerceivedLength(n) : ByteBuffer::setPerceivedLength(n);
}

int Str::symsOf(const Str& other) const
{
    // Counts other's symbols without forcing it to make a delegate: a string still on its buffer
    // counts one symbol per byte.
    return other.delegate_ ? other.delegate_->numSyms() : other.numBytes();
}

Str& Str::operator=(const Str& other)
{
    // The self check matters because emptying this string first would also empty the source before
    // it is read.
    if (this == &other)
        return *this;
    setPerceivedLength(0);
    // This string keeps its delegate, if it has one, so the text lands wherever this string's text
    // already lives.
    appendBuffer(other.ptr(), other.numBytes(), symsOf(other));
    return *this;
}

Str& Str::operator=(const char* p)
{
    if (delegate_)
        *delegate_ = p;
    else
        ByteBuffer::operator=(p);
    return *this;
}

Str* Str::clone() const
{
    // Null when allocation fails; the clone is made by the copy constructor and so starts without
    // a delegate.
    return new (std::nothrow) Str(*this);
}

const char* Str::ptr() const
{
    return delegate_ ? delegate_->ptr() : ByteBuffer::ptr();
}
int Str::numBytes() const
{
    return delegate_ ? delegate_->numBytes() : ByteBuffer::numBytes();
}
bool Str::isEmpty() const
{
    return delegate_ ? delegate_->isEmpty() : ByteBuffer::isEmpty();
}

char Str::getCharAtIndex(int i) const
{
    return delegate_ ? delegate_->getCharAtIndex(i) : ByteBuffer::getCharAtIndex(i);
}

char* Str::newCharArray() const
{
    return delegate_ ? delegate_->newCharArray() : ByteBuffer::newCharArray();
}

int Str::numBytesAllocated() const
{
    return delegate_ ? delegate_->numBytesAllocated() : ByteBuffer::numBytesAllocated();
}

bool Str::loadBuffer(const char* p, int n)
{
    return delegate_ ? delegate_->loadBuffer(p, n) : ByteBuffer::loadBuffer(p, n);
}

bool Str::appendCharArray(const char* p, int n)
{
    return delegate_ ? delegate_->appendCharArray(p, n) : ByteBuffer::appendCharArray(p, n);
}

bool Str::appendBuffer(const char* p, int nbytes, int nsyms)
{
    // Without a delegate the symbol count is ignored and the bytes go in as they are.
    return delegate_ ? delegate_->appendBuffer(p, nbytes, nsyms)
                     : ByteBuffer::appendCharArray(p, nbytes);
}

Str& Str::operator+=(const char* p)
{
    appendCharArray(p, -1);
    return *this;
}

Str& Str::operator+=(const Str& other)
{
    appendBuffer(other.ptr(), other.numBytes(), symsOf(other));
    return *this;
}

bool Str::append(const char* p)
{
    return appendCharArray(p, -1);
}

bool Str::append(const Str& other)
{
    return appendBuffer(other.ptr(), other.numBytes(), symsOf(other));
}

void Str::outstd(std::ostream& os) const
{
    if (delegate_)
        delegate_->outstd(os);
    else
        ByteBuffer::outstd(os);
}

void Str::instd(std::istream& is)
{
    if (delegate_)
        delegate_->instd(is);
    else
        ByteBuffer::instd(is);
}

bool Str::toInt64(double v)
{
    return delegate_ ? delegate_->toInt64(v) : ByteBuffer::toInt64(v);
}
bool Str::append(int v)
{
    return delegate_ ? delegate_->append(v) : ByteBuffer::append(v);
}
bool Str::append(long v)
{
    return delegate_ ? delegate_->append(v) : ByteBuffer::append(v);
}

bool Str::append(unsigned long v)
{
    // The buffer is given the value as a long.
    return delegate_ ? delegate_->append(v) : ByteBuffer::append(static_cast<long>(v));
}

bool Str::append(float v)
{
    return delegate_ ? delegate_->append(v) : ByteBuffer::append(v);
}
bool Str::append(double v)
{
    return delegate_ ? delegate_->append(v) : ByteBuffer::append(v);
}

bool Str::append(long double v)
{
    return delegate_ ? delegate_->append(v) : ByteBuffer::append(v);
}

bool Str::operator==(const Str& other) const
{
    // Compares the texts up to the first NUL of each, whichever side holds them.
    return std::strcmp(ptr(), other.ptr()) == 0;
}
bool Str::operator!=(const Str& other) const
{
    return !(*this == other);
}

// Symbol operations: ensure the delegate (and the other string's), else the failure value.

int Str::numSyms() const
{
    return createDelegate() ? delegate_->numSyms() : 0;
}
bool Str::isWhiteSpace() const
{
    return createDelegate() && delegate_->isWhiteSpace();
}
bool Str::isDigits() const
{
    return createDelegate() && delegate_->isDigits();
}
bool Str::isHexDigits() const
{
    return createDelegate() && delegate_->isHexDigits();
}
bool Str::isASCII() const
{
    return createDelegate() && delegate_->isASCII();
}
bool Str::isAlphanumeric() const
{
    return createDelegate() && delegate_->isAlphanumeric();
}
bool Str::isAlphabetic() const
{
    return createDelegate() && delegate_->isAlphabetic();
}

void Str::toUpper()
{
    if (createDelegate())
        delegate_->toUpper();
}

void Str::toLower()
{
    if (createDelegate())
        delegate_->toLower();
}

int Str::forwardSearch(unsigned short sym, int start) const
{
    // isMatch treats -2 from forwardSearch as no occurrence, so a failed delegate there reads as
    // not found.
    return createDelegate() ? delegate_->forwardSearch(sym, start) : -2;
}

int Str::reverseSearch(unsigned short sym) const
{
    return createDelegate() ? delegate_->reverseSearch(sym) : -2;
}

int Str::reverseSearch(unsigned short sym, int start) const
{
    return createDelegate() ? delegate_->reverseSearch(sym, start) : -2;
}

int Str::forwardSearch(const Str& s, int start) const
{
    // Both strings need a delegate because the search runs delegate against delegate; s gains one
    // as a side effect even though it is const.
    return createDelegate() && s.createDelegate() ? delegate_->forwardSearch(*s.delegate_, start)
                                                  : -2;
}

int Str::whereIsFirstSymFrom(const Str& set) const
{
    return createDelegate() && set.createDelegate() ? delegate_->whereIsFirstSymFrom(*set.delegate_)
                                                    : -2;
}

int Str::spanOfSymsTakenFrom(const Str& set) const
{
    return createDelegate() && set.createDelegate() ? delegate_->spanOfSymsTakenFrom(*set.delegate_)
                                                    : 0;
}

int Str::compareNSyms(const Str& other, int n, int start) const
{
    return createDelegate() && other.createDelegate()
               ? delegate_->compareNSyms(*other.delegate_, n, start)
               : -1;
}

int Str::copyNValidBytesToBuffer(char* buf, int n) const
{
    return createDelegate() ? delegate_->copyNValidBytesToBuffer(buf, n) : 0;
}

bool Str::stripSyms(LocationSpecifier where, unsigned short sym)
{
    return createDelegate() && delegate_->stripSyms(where, sym);
}

bool Str::addSyms(LocationSpecifier where, unsigned short sym, int count)
{
    return createDelegate() && delegate_->addSyms(where, sym, count);
}

bool Str::replaceSym(int pos, unsigned short sym)
{
    return createDelegate() && delegate_->replaceSym(pos, sym);
}

bool Str::truncateFrom(int n)
{
    return createDelegate() && delegate_->truncateFrom(n);
}
bool Str::retainFrom(int n)
{
    return createDelegate() && delegate_->retainFrom(n);
}
bool Str::push(unsigned short sym)
{
    return createDelegate() && delegate_->push(sym);
}

unsigned short Str::pop(unsigned char& error)
{
    // Preset so that a failed switch to a delegate reports an error; otherwise the delegate's pop
    // sets error itself.
    error = 1;
    return createDelegate() ? delegate_->pop(error) : 0;
}

unsigned short Str::operator[](int pos) const
{
    return createDelegate() ? (*delegate_)[pos] : 0;
}

bool Str::operator>(const Str& other) const
{
    return createDelegate() && other.createDelegate() && *delegate_ > *other.delegate_;
}

bool Str::operator<(const Str& other) const
{
    return createDelegate() && other.createDelegate() && *delegate_ < *other.delegate_;
}

bool Str::floatVal(float& v) const
{
    return createDelegate() && delegate_->floatVal(v);
}
bool Str::floatVal(double& v) const
{
    return createDelegate() && delegate_->floatVal(v);
}
bool Str::floatVal(long double& v) const
{
    return createDelegate() && delegate_->floatVal(v);
}
bool Str::intVal(int& v) const
{
    return createDelegate() && delegate_->intVal(v);
}
bool Str::intVal(long& v) const
{
    return createDelegate() && delegate_->intVal(v);
}
bool Str::intVal(unsigned long& v) const
{
    return createDelegate() && delegate_->intVal(v);
}

bool Str::subString(Str& out, int start) const
{
    return createDelegate() && out.createDelegate() && delegate_->subString(*out.delegate_, start);
}

bool Str::subString(Str& out, int start, int count) const
{
    return createDelegate() && out.createDelegate() &&
           delegate_->subString(*out.delegate_, start, count);
}

bool Str::copyNSyms(const Str& src, int n)
{
    // The roles turn round: src writes its first n symbols, counted from 0, into this string.
    return src.subString(*this, 0, n);
}

bool Str::prefix(Str& out, unsigned short sym) const
{
    return createDelegate() && out.createDelegate() && delegate_->prefix(*out.delegate_, sym);
}

bool Str::suffix(Str& out, unsigned short sym) const
{
    return createDelegate() && out.createDelegate() && delegate_->suffix(*out.delegate_, sym);
}

bool Str::getNonWhiteSpaceSyms(Str& out, int start, int count, int& last) const
{
    return createDelegate() && out.createDelegate() &&
           delegate_->getNonWhiteSpaceSyms(*out.delegate_, start, count, last);
}

bool Str::getToken(Str& out, int start, int count, int& last) const
{
    return createDelegate() && out.createDelegate() &&
           delegate_->getToken(*out.delegate_, start, count, last);
}

bool Str::IsWhiteSpace(unsigned short sym)
{
    // The six white-space characters of ASCII are the same in every locale.
    if (sym < 0x80)
        return sym == ' ' || (sym >= '\t' && sym <= '\r');
    // Outside ASCII the locale decides.
    return RuntimeLocale::isWSpace(sym);
}
bool Str::IsDigit(unsigned short sym)
{
    return RuntimeLocale::isWDigit(sym);
}
bool Str::IsHexDigit(unsigned short sym)
{
    return RuntimeLocale::isWXDigit(sym);
}
bool Str::IsAlphanumeric(unsigned short sym)
{
    return RuntimeLocale::isWAlnum(sym);
}
bool Str::IsAlphabetic(unsigned short sym)
{
    return RuntimeLocale::isWAlpha(sym);
}
bool Str::IsUpper(unsigned short sym)
{
    return RuntimeLocale::isWUpper(sym);
}
bool Str::IsLower(unsigned short sym)
{
    return RuntimeLocale::isWLower(sym);
}
bool Str::IsASCII(unsigned short sym)
{
    return sym < 128;
}

// Symbols read back from the 8-bit delegate are sign-extended bytes; a symbol given by a
// caller names the byte of its low 8 bits.
bool Str::sameSym(unsigned short a, unsigned short b) const
{
    // With an 8-bit delegate, a byte 0xE9 read back as 0xFFE9 and a caller's 0x00E9 share the low
    // byte and so match; any other delegate class compares whole values.
    if (createDelegate() && delegate_->getClassID() == NlsString::NlsStringClass)
        return (a & 0xFF) == (b & 0xFF);
    return a == b;
}

bool Str::isDelimiter(unsigned short sym, const unsigned short* delims) const
{
    // delims ends at a zero symbol; an empty list holds no delimiter.
    for (; *delims; ++delims)
        if (sameSym(sym, *delims))
            return true;
    return false;
}

// Matches the whole string against a pattern in which each '*' stands for any run of symbols, the
// empty run included; no other character is special.
bool Str::isMatch(const Str& pattern) const
{
    Str pat;
    const int pn = pattern.numSyms();
    // Runs of stars collapse to one, so a**b is matched as a*b.
    for (int i = 0; i < pn; ++i) {
        unsigned short c = pattern[i];
        bool star = sameSym(c, '*');
        if (star && pat.numSyms() > 0 && sameSym(pat[pat.numSyms() - 1], '*'))
            continue;
        if (!pat.push(c))
            return false;
    }
    const int firstStar = pat.forwardSearch('*', 0);
    // Without a star the pattern must equal the string.
    if (firstStar == -2)
        return *this == pat;
    // A lone star matches every string, the empty one too.
    if (pat == "*")
        return true;
    // The text before the first star must open the string.
    if (firstStar > 0 && compareNSyms(pat, firstStar, 0) != 0)
        return false;

    const int lastStar = pat.reverseSearch('*');
    // The text after the last star must close the string; a string shorter than that text fails at
    // once.
    const int tailSyms = pat.numSyms() - lastStar - 1;
    if (tailSyms > 0) {
        Str tail;
        pat.subString(tail, lastStar + 1);
        int n = numSyms();
        if (n < tailSyms || compareNSyms(tail, tailSyms, n - tailSyms) != 0)
            return false;
    }

    // Each run between stars is then found left to right, each search starting after the end of
    // the previous hit. For a*b*c on axbyc: a at 0 moves pos to 1, b at 2 moves it to 3, c at 4
    // moves it to 5, and the match holds.
    int pos = 0, pieceStart = 0;
    const int n = pat.numSyms();
    // i reaches n so that the end of the pattern closes the last run as a star would.
    for (int i = 0; i <= n; ++i) {
        if (i < n && !sameSym(pat[i], '*'))
            continue;
        if (i > pieceStart) {
            Str piece;
            pat.subString(piece, pieceStart, i - pieceStart);
            int hit = forwardSearch(piece, pos);
            if (hit < 0)
                return false;
            pos = hit + piece.numSyms();
        }
        pieceStart = i + 1;
    }
    return true;
}

bool Str::enquote(char q)
{
    // Only double and single quotes are accepted.
    if (q != '"' && q != '\'')
        return false;
    const char quote[2] = {q, '\0'};
    const char escaped[3] = {'\\', q, '\0'};
    Str doubled, quoted;
    if (!findAndReplace(doubled, "\\", "\\\\") || !doubled.findAndReplace(quoted, quote, escaped))
        return false;
    // The quote is then added once at each end.
    if (!quoted.addSyms(BothEnds, static_cast<unsigned char>(q), 1))
        return false;
    *this = quoted;
    return true;
}

bool Str::dequote()
{
    const int n = numSyms();
    if (n < 2)
        return false;
    unsigned short first = (*this)[0];
    // The first symbol must be a quote and the last the same quote.
    if (!(sameSym(first, '"') || sameSym(first, '\'')) || !sameSym(first, (*this)[n - 1]))
        return false;
    const char q = static_cast<char>(first & 0xFF);
    const char quote[2] = {q, '\0'};
    const char escaped[3] = {'\\', q, '\0'};
    Str inner, single, plain;
    // inner is the text between the quotes; backslash pairs are halved first and escaped quotes
    // unescaped after, the reverse of the order enquote uses.
    subString(inner, 1, n - 2);
    if (!inner.findAndReplace(single, "\\\\", "\\") ||
        !single.findAndReplace(plain, escaped, quote))
        return false;
    *this = plain;
    return true;
}

bool Str::findAndReplace(Str& out, const Str& find, const Str& repl) const
{
    // Built apart so that out may be this string or find or repl.
    Str result;
    // An empty find copies the text unchanged, since searching for it would never advance.
    if (find.isEmpty()) {
        result = *this;
    } else {
        const int n = numSyms(), findSyms = find.numSyms();
        int pos = 0;
        // Hits are replaced left to right without overlap: aaa with find aa and repl b gives ba.
        while (pos < n) {
            int hit = forwardSearch(find, pos);
            if (hit < 0)
                break;
            Str piece;
            subString(piece, pos, hit - pos);
            if (!result.append(piece) || !result.append(repl))
                return false;
            pos = hit + findSyms;
        }
        // Copies the text after the last hit, if any.
        if (pos < n) {
            Str rest;
            subString(rest, pos);
            if (!result.append(rest))
                return false;
        }
    }
    // out is written only on success; a failed append returns before it is touched.
    out = result;
    return true;
}

int Str::extractPieces(const unsigned short* delims, int max, PieceSink sink, void* context) const
{
    // No delimiters, max 0 or max below -1 yield no pieces; -1 means no limit.
    if (!delims || !delims[0] || max == 0 || max < -1)
        return 0;
    const int n = numSyms();
    int count = 0, start = -1;
    // Runs of delimiters separate pieces and never make empty ones, and i == n acts as a closing
    // delimiter: ,,a,,b with a comma gives a and b, count 2.
    for (int i = 0; i <= n; ++i) {
        bool delim = i == n || isDelimiter((*this)[i], delims);
        if (!delim) {
            if (start < 0)
                start = i;
            continue;
        }
        if (start < 0)
            continue;
        Str piece;
        subString(piece, start, i - start);
        // A sink that returns false stops the walk, and that piece is not counted.
        if (!sink(context, piece))
            break;
        start = -1;
        if (++count == max)
            break;
    }
    return count;
}

// Splits at white space outside quotes; the quote marks stay in the tokens, and each token is
// inserted into list in order.
bool Str::tokenize(SimpleList<Str>& list) const
{
    const int n = numSyms();
    Str token;
    unsigned short quote = 0;
    for (int i = 0; i < n; ++i) {
        unsigned short c = (*this)[i];
        // Either quote opens a quoted run, and only the same quote closes it.
        if (quote == 0 && (sameSym(c, '"') || sameSym(c, '\''))) {
            quote = c;
        } else if (quote != 0 && sameSym(c, quote) && !sameSym((*this)[i - 1], '\\')) {
            quote = 0;
        } else if (quote == 0 && IsWhiteSpace(c)) {
            if (!token.isEmpty()) {
                if (list.insert(token) != 0)
                    return false;
                // Assigned rather than cleaned, so a token that has a delegate keeps it.
                token = "";
            }
            continue;
        }
        if (!token.push(c))
            return false;
    }
    if (!token.isEmpty() && list.insert(token) != 0)
        return false;
    // Rewinds the list's own cursor for a caller that then walks it.
    list.reset();
    return true;
}

namespace
{
bool insertPiece(void* list, const Str& piece)
{
    // A failed insert stops the extraction.
    return static_cast<SimpleList<Str>*>(list)->insert(piece) == 0;
}

// context: the next free element of the caller's array.
bool storePiece(void* next, const Str& piece)
{
    *(*static_cast<Str**>(next))++ = piece;
    // Never stops the walk: the array must have room for every piece, a number that max bounds
    // only when it is positive.
    return true;
}
} // namespace

int Str::extract(const unsigned short* delims, SimpleList<Str>& out, int max) const
{
    int count = extractPieces(delims, max, insertPiece, &out);
    out.reset();
    return count;
}

int Str::split(unsigned short sym, SimpleList<Str>& out, int max) const
{
    int count = splitPieces(sym, max, insertPiece, &out);
    out.reset();
    return count;
}

int Str::extract(const unsigned short* delims, int max, Str* const array) const
{
    Str* next = array;
    return array ? extractPieces(delims, max, storePiece, &next) : 0;
}

// Returns 2 when text is left after the first piece, keeping this string from the delimiter that
// ended it; 1 when the piece was the last and this string is emptied; 0 when no piece is found.
// Two spaces, ab, a space and cd with a space delimiter give out ab and leave a space and cd,
// returning 2; the next call gives cd, an empty string and 1.
int Str::extractAndRetain(const unsigned short* delims, Str& out)
{
    out = "";
    if (!delims || !delims[0] || isEmpty())
        return 0;
    const int n = numSyms();
    int i = 0;
    while (i < n && isDelimiter((*this)[i], delims))
        ++i;
    const int start = i;
    while (i < n && !isDelimiter((*this)[i], delims))
        ++i;
    Str piece;
    subString(piece, start, i - start);
    if (i < n) {
        out = piece;
        retainFrom(i);
        return 2;
    }
    out = piece;
    setPerceivedLength(0);
    return out.isEmpty() ? 0 : 1;
}

int Str::splitPieces(unsigned short sym, int max, PieceSink sink, void* context) const
{
    // max follows extractPieces: 0 or below -1 gives nothing, -1 means no limit.
    if (max == 0 || max < -1)
        return 0;
    const int n = numSyms();
    int count = 0, start = 0;
    // Unlike extractPieces, each separator ends a piece, so a,,b with a comma gives a, an empty
    // piece and b.
    for (int i = 0; i < n; ++i) {
        if (!sameSym((*this)[i], sym))
            continue;
        Str piece;
        subString(piece, start, i - start);
        if (!sink(context, piece))
            return count;
        start = i + 1;
        // On reaching max the rest of the string is not delivered: a,b,c with max 2 gives only a
        // and b.
        if (++count == max)
            return count;
    }
    // The piece after the last separator is delivered even when empty, so a, gives a and an empty
    // piece; an empty string gives no pieces.
    if (n > 0) {
        Str piece;
        subString(piece, start, n - start);
        if (sink(context, piece))
            ++count;
    }
    return count;
}

int Str::split(unsigned short sym, int max, Str* const array) const
{
    Str* next = array;
    return array ? splitPieces(sym, max, storePiece, &next) : 0;
}

// pos is the index of the opening delimiter. Symbols after it go into out until an unescaped
// delim, whose index is written back to pos. A backslash before delim yields delim; a backslash
// pair yields one backslash, or both when keepBackslashes is set; other backslashes are copied.
// For "a\"b" from pos 0 with the double quote, out gains a"b and pos becomes 5. Without a closing
// delim it returns false, with out already extended.
bool Str::AppendDelimitedStr(const Str& src, int& pos, unsigned short delim, Str& out,
                             unsigned char keepBackslashes)
{
    const int n = src.numSyms();
    if (pos < 0 || pos >= n)
        return false;
    for (int i = pos + 1; i < n;) {
        unsigned short c = src[i];
        if (src.sameSym(c, '\\') && i + 1 < n) {
            unsigned short next = src[i + 1];
            if (src.sameSym(next, delim)) {
                out.push(next);
                i += 2;
                continue;
            }
            if (src.sameSym(next, '\\')) {
                if (keepBackslashes)
                    out.push(c);
                out.push(next);
                i += 2;
                continue;
            }
        }
        if (src.sameSym(c, delim)) {
            pos = i;
            return true;
        }
        out.push(c);
        ++i;
    }
    return false;
}

void Str::showPosition(Str& out, int pos) const
{
    // Built apart so that out may be this string.
    Str shown;
    // A negative pos shows nothing.
    if (pos < 0) {
        out = shown;
        return;
    }
    constexpr int Window = 40;
    const int n = numSyms();
    // A pos past the end points at the last symbol.
    if (pos >= n)
        pos = n > 0 ? n - 1 : 0;
    int first = 0, last = std::min(n, Window);
    // Within the first 40 symbols the window is the start of the text; otherwise it grows around
    // pos, right and left in turn, until it holds 40 symbols or the whole text. For pos 100 in a
    // text of 200 symbols it covers 81 to 120.
    if (pos >= Window) {
        first = pos;
        last = pos + 1;
        for (bool right = true; last - first < Window && (first > 0 || last < n); right = !right) {
            if ((right && last < n) || first == 0)
                ++last;
            else
                --first;
        }
    }
    shown = "\n";
    for (int i = first; i < last; ++i) {
        unsigned short c = (*this)[i];
        // Tabs and newlines are shown as spaces so the caret line stays aligned and the picture
        // keeps to two lines.
        shown.push(sameSym(c, '\t') || sameSym(c, '\n') ? ' ' : c);
    }
    shown += "\n";
    // One space per byte of each symbol before pos, so a multibyte symbol moves the caret as far
    // as its bytes.
    for (int i = first; i < pos; ++i) {
        Str sym;
        subString(sym, i, 1);
        for (int b = sym.numBytes(); b > 0; --b)
            shown.push(' ');
    }
    shown += "^";
    out = shown;
}

// Reads up to a newline or NUL, which is consumed but not stored; an empty line gives an empty
// string and true. End of input sets eofbit, and failbit as well when nothing was read, in which
// case the result is false.
bool Str::getLine(std::istream& is)
{
    setPerceivedLength(0);
    std::streambuf* sb = is.rdbuf();
    bool any = false;
    // Bytes are gathered 63 at a time so each append takes a chunk rather than a single byte.
    char chunk[63];
    int used = 0;
    for (;;) {
        int c = sb ? sb->sbumpc() : std::char_traits<char>::eof();
        if (c == std::char_traits<char>::eof()) {
            is.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
            break;
        }
        any = true;
        if (c == '\n' || c == '\0')
            break;
        chunk[used++] = static_cast<char>(c);
        if (used == static_cast<int>(sizeof chunk)) {
            appendCharArray(chunk, used);
            used = 0;
        }
    }
    appendCharArray(chunk, used);
    return any;
}

std::istream& operator>>(std::istream& is, Str& s)
{
    s = "";
    std::streambuf* sb = is.rdbuf();
    auto eof = std::char_traits<char>::eof();
    // Leading white space is skipped without being stored.
    int c = sb ? sb->sgetc() : eof;
    while (c != eof && RuntimeLocale::isSpace(c))
        c = sb->snextc();
    char chunk[64];
    int used = 0;
    bool any = false;
    while (c != eof) {
        sb->sbumpc();
        // The white space that ends the word is consumed.
        if (RuntimeLocale::isSpace(c))
            break;
        any = true;
        chunk[used++] = static_cast<char>(c);
        if (used == static_cast<int>(sizeof chunk)) {
            s.appendCharArray(chunk, used);
            used = 0;
        }
        c = sb->sgetc();
    }
    s.appendCharArray(chunk, used);
    // Running into the end sets eofbit, and failbit too when no word was read.
    if (c == eof)
        is.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
    return is;
}

bool Str::GetWcharAndNumBytesFromString(unsigned short& sym, int& nbytes, const char* p)
{
    if (!p)
        return false;
    wchar_t wc = 0;
    // mbToWc returns 0 for the NUL character, which gives sym 0 and nbytes 0; a negative result
    // means no valid character at p, and false is returned.
    int n = RuntimeLocale::mbToWc(&wc, p, static_cast<std::size_t>(RuntimeLocale::mbCurMax()));
    if (n < 0)
        return false;
    sym = n == 0 ? 0 : static_cast<unsigned short>(wc);
    nbytes = n;
    return true;
}

char* Str::strnstr(char* hay, const char* needle, long n)
{
    if (!hay || !needle || n < 0)
        return nullptr;
    const long len = static_cast<long>(std::strlen(needle));
    // The needle must fit wholly within the first n bytes, and the search ends at a NUL in hay. An
    // empty needle matches at hay itself.
    for (long i = 0; i + len <= n; ++i) {
        if (std::strncmp(hay + i, needle, static_cast<std::size_t>(len)) == 0)
            return hay + i;
        if (hay[i] == '\0')
            break;
    }
    return nullptr;
}

char* Str::strnchr(char* s, char c, long n)
{
    if (!s)
        return nullptr;
    // Stops after n bytes or at a NUL, so searching for NUL finds nothing.
    for (long i = 0; i < n && s[i] != '\0'; ++i)
        if (s[i] == c)
            return s + i;
    return nullptr;
}

void Str::ShouldRecycle(unsigned char flag)
{
    _ShouldRecycle = flag;
}

Str operator+(const Str& left, const Str& right)
{
    Str sum(left);
    sum += right;
    return sum;
}

bool Str::Format(Str& out, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // Forwards to the va_list form, which reads a copy of the arguments.
    bool ok = Format(ap, out, fmt);
    va_end(ap);
    return ok;
}

namespace
{
// What an argument is read as, by its conversion character.
char argumentKind(char conv)
{
    switch (conv) {
    case 's':
        return 's';
    case 'p':
        return 'p';
    case 'e':
    case 'E':
    case 'f':
        return 'f';
    default: // C c d i o u x X: an int's width
        return 'i';
    }
}

// One text or integer conversion through the library's C runtime.
template <class T> std::string printed(const std::string& pattern, T value)
{
    // The first call only measures; the second prints into room for n bytes and the terminator,
    // which the resize then drops. A failed measurement gives empty text.
    int n = RuntimeLocale::format(nullptr, 0, pattern.c_str(), value);
    if (n < 0)
        return std::string();
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    RuntimeLocale::format(text.data(), text.size(), pattern.c_str(), value);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// One slot per argument position; only the field for that position's kind is set.
struct Argument {
    int i = 0;
    const char* s = nullptr;
    void* p = nullptr;
    double f = 0;
};
} // namespace

bool Str::Format(va_list args, Str& out, const char* fmt)
{
    // Errors in the format return false with out left empty.
    out = "";
    if (!fmt)
        return false;
    // At most nine conversions, matching the single-digit positions, and at most nine flag, width
    // and precision characters in each.
    constexpr int MaxConversions = 9, MaxSpec = 9;
    struct Conversion {
        std::string literal;
        std::string pattern;
        char conv = 0;
        int position = 0;
    } conv[MaxConversions];
    int count = 0;
    std::string literal;

    for (const char* p = fmt; *p;) {
        if (*p != '%') {
            literal += *p++;
            continue;
        }
        // A lone % at the end is an error; %% gives a literal percent.
        if (p[1] == '\0')
            return false;
        if (p[1] == '%') {
            literal += '%';
            p += 2;
            continue;
        }
        if (count == MaxConversions)
            return false;
        Conversion& c = conv[count];
        int specLength = 0;
        ++p;
        // A digit followed by $ names the argument position, from 1 to 9.
        if (p[0] != '\0' && p[1] == '$') {
            if (p[0] < '1' || p[0] > '9')
                return false;
            c.position = p[0] - '0';
            p += 2;
        } else {
            // Unnumbered conversions take positions in the order they appear.
            c.position = count + 1;
        }
        for (;; ++p) {
            const unsigned char ch = static_cast<unsigned char>(*p);
            // A NUL, a non-ASCII byte or another % inside a conversion is an error.
            if (ch == '\0' || ch >= 0x80 || ch == '%')
                return false;
            if (std::strchr("CEXcdefiopsux", ch)) {
                c.conv = static_cast<char>(ch);
                ++p;
                break;
            }
            // Flags, width, precision and "l"; anything else is an unknown conversion. An int
            // is read whatever the "l", so it is counted but not passed on.
            if (!std::strchr("-+ #0123456789.l", ch) || ++specLength > MaxSpec)
                return false;
            if (ch != 'l')
                c.pattern += static_cast<char>(ch);
        }
        // The literal text before each conversion travels with it; text after the last conversion
        // stays in literal and is appended at the end.
        c.literal = literal;
        literal.clear();
        ++count;
    }

    // Every position up to the highest one named needs a conversion that says its type, and
    // conversions naming one position must agree on it.
    char kind[MaxConversions + 1] = {};
    int highest = 0;
    for (int i = 0; i < count; ++i) {
        const int at = conv[i].position;
        const char k = argumentKind(conv[i].conv);
        // A position above the number of conversions fails, as does a position read as two kinds:
        // %1$s %1$d is rejected.
        if (at > count || (kind[at] && kind[at] != k))
            return false;
        kind[at] = k;
        highest = std::max(highest, at);
    }
    // A gap fails, since the arguments can be read only in order with each one's type known: %1$d
    // %3$d %3$d lacks position 2.
    for (int at = 1; at <= highest; ++at)
        if (!kind[at])
            return false;

    Argument arg[MaxConversions + 1];
    va_list ap;
    // A copy is read so that args itself is left unread; c and C arguments are read as ints.
    va_copy(ap, args);
    for (int at = 1; at <= highest; ++at) {
        switch (kind[at]) {
        case 's':
            arg[at].s = va_arg(ap, const char*);
            break;
        case 'p':
            arg[at].p = va_arg(ap, void*);
            break;
        case 'f':
            arg[at].f = va_arg(ap, double);
            break;
        default:
            arg[at].i = va_arg(ap, int);
            break;
        }
    }
    va_end(ap);

    for (int i = 0; i < count; ++i) {
        const Conversion& c = conv[i];
        const Argument& a = arg[c.position];
        if (!out.append(c.literal.c_str()))
            return false;
        const std::string pattern = "%" + c.pattern + c.conv;
        std::string text;
        switch (c.conv) {
        case 'c':
            // %c pushes the low byte and %C a 16-bit symbol; width and flags are ignored for both.
            if (!out.push(static_cast<unsigned char>(a.i)))
                return false;
            continue;
        case 'C':
            if (!out.push(static_cast<unsigned short>(a.i)))
                return false;
            continue;
        case 'e':
        case 'E':
        case 'f':
            text = RuntimeLocale::formatDouble(pattern.c_str(), a.f);
            break;
        case 's':
            // A null string prints as (null).
            text = printed(pattern, a.s ? a.s : "(null)");
            break;
        case 'p':
            text = printed(pattern, a.p);
            break;
        default:
            text = printed(pattern, a.i);
            break;
        }
        if (!out.appendCharArray(text.c_str(), static_cast<int>(text.size())))
            return false;
    }
    // Appends the text that follows the last conversion.
    return out.append(literal.c_str());
}
