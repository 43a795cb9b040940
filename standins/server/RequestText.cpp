/*
 * Reads request texts and the attribute text inside them. parseRequest checks the "zC" line by its
 * bytes and keeps every later line as a key letter and value. Request's lookups scan those lines
 * in order, and attributes() runs parseAttributeText over the "zx" lines again on each call.
 * tokenize splits attribute text into words, quoted or braced values and operators, which
 * parseAttributeText then groups into attributes.
 */
#include "RequestText.h"

#include <cctype>

namespace xnsim
{

namespace
{

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

struct Token {
    enum Kind { Word, Quoted, Operator } kind;
    std::string text;
};

// On entry s[i] is the opening quote, which is also the only quote that closes the value; i ends
// just past the closing quote. A backslash escapes only that quote or another backslash: 'it\'s'
// gives it's, while "a\nb" keeps both the backslash and the n.
bool readQuoted(const std::string& s, std::size_t& i, std::string& out, std::string& error)
{
    const char q = s[i++];
    while (i < s.size()) {
        char c = s[i++];
        if (c == '\\' && i < s.size() && (s[i] == q || s[i] == '\\')) {
            out += s[i++];
            continue;
        }
        if (c == q)
            return true;
        out += c;
    }
    error = "unterminated quoted value";
    return false;
}

// The braces and any nesting stay in the value: "{a {b}} c" yields "{a {b}}" and leaves i at the
// blank. s[i] must be '{' on entry.
bool readBraced(const std::string& s, std::size_t& i, std::string& out, std::string& error)
{
    int depth = 0;
    while (i < s.size()) {
        char c = s[i++];
        out += c;
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return true;
    }
    error = "unterminated braced value";
    return false;
}

bool tokenize(const std::string& s, std::vector<Token>& tokens, std::string& error)
{
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            Token t{Token::Quoted, ""};
            if (!readQuoted(s, i, t.text, error))
                return false;
            tokens.push_back(t);
            continue;
        }
        if (c == '{') {
            Token t{Token::Quoted, ""};
            if (!readBraced(s, i, t.text, error))
                return false;
            tokens.push_back(t);
            continue;
        }
        if (c == '=') {
            // "==" is tested first, so "n==" gives n and one "==" rather than two "=".
            const bool twice = i + 1 < s.size() && s[i + 1] == '=';
            tokens.push_back({Token::Operator, twice ? "==" : "="});
            i += twice ? 2 : 1;
            continue;
        }
        if ((c == '+' || c == '-') && i + 1 < s.size() && s[i + 1] == '=') {
            tokens.push_back({Token::Operator, std::string(1, c) + "="});
            i += 2;
            continue;
        }
        Token t{Token::Word, ""};
        while (i < s.size() && !isSpace(s[i]) && s[i] != '=') {
            // A word ends at a blank, at "=", or at "+=" or "-=" once it holds at least one byte:
            // "a+=b" gives a, "+=" and b, while "a+b" stays one word.
            if ((s[i] == '+' || s[i] == '-') && i + 1 < s.size() && s[i + 1] == '=' &&
                !t.text.empty())
                break;
            t.text += s[i++];
        }
        tokens.push_back(t);
    }
    return true;
}

} // namespace

// Appends to out, so attributes() can gather several lines into one list. On failure, the
// attributes completed before the bad token remain in out.
bool parseAttributeText(const std::string& text, std::vector<AttributeText>& out,
                        std::string& error)
{
    std::vector<Token> tokens;
    if (!tokenize(text, tokens, error))
        return false;
    for (std::size_t i = 0; i < tokens.size();) {
        if (tokens[i].kind == Token::Operator) {
            error = "operator without a name";
            return false;
        }
        if (i + 1 >= tokens.size() || tokens[i + 1].kind != Token::Operator) {
            error = "attribute name without an operator: " + tokens[i].text;
            return false;
        }
        AttributeText a{tokens[i].text, tokens[i + 1].text, {}};
        i += 2;
        // After "==" no values are taken. Otherwise the values stop at the first token that an
        // operator follows, because that token is the next name. So "a = v1 v2 b = c" gives a with
        // v1 and v2, then b with c. In "a == x" the parse fails at x, which has no operator after
        // it.
        if (a.op != "==") {
            // Values run up to the next name, the word an operator follows.
            while (i < tokens.size() && tokens[i].kind != Token::Operator &&
                   !(i + 1 < tokens.size() && tokens[i + 1].kind == Token::Operator))
                a.values.push_back(tokens[i++].text);
        }
        out.push_back(a);
    }
    return true;
}

std::string quoteValue(const std::string& value)
{
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Request::value(char key) const
{
    for (const auto& line : lines) {
        if (line.first == key)
            return line.second;
    }
    return {};
}

bool Request::has(char key) const
{
    for (const auto& line : lines) {
        if (line.first == key)
            return true;
    }
    return false;
}

std::vector<std::string> Request::values(char key) const
{
    std::vector<std::string> out;
    for (const auto& line : lines) {
        if (line.first == key)
            out.push_back(line.second);
    }
    return out;
}

std::vector<AttributeText> Request::attributes() const
{
    std::vector<AttributeText> out;
    std::string ignored;
    for (const auto& line : lines) {
        if (line.first == 'x')
            parseAttributeText(line.second, out, ignored);
    }
    return out;
}

// Every "zx" line is parsed again on each call, and the earliest attribute with that name is
// returned.
bool Request::attribute(const std::string& name, AttributeText& out) const
{
    for (const AttributeText& a : attributes()) {
        if (a.name == name) {
            out = a;
            return true;
        }
    }
    return false;
}

bool parseRequest(const std::string& bytes, Request& out, std::string& error)
{
    std::string text = bytes;
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    // The code byte at index 2 is not tested, so "zC\n\n" is request 10. Index 3 must hold the
    // line feed.
    if (text.size() < 4 || text[0] != 'z' || text[1] != 'C' || text[3] != '\n') {
        error = "request does not begin with a zC line";
        return false;
    }
    out = Request();
    // The byte is cast through unsigned char, so bytes above 127 give codes from 128 to 255.
    out.code = static_cast<unsigned char>(text[2]);
    std::size_t i = 4;
    while (i < text.size()) {
        const std::size_t end = text.find('\n', i);
        if (end == std::string::npos) {
            error = "last request line has no line feed";
            return false;
        }
        // A line needs a "z" and a key, but its value may be empty: "zO\n" records key O with
        // empty text. A text holding only the "zC" line succeeds with no lines.
        if (end - i < 2 || text[i] != 'z') {
            error = "request line without z and a key: " + text.substr(i, end - i);
            return false;
        }
        const std::string value = text.substr(i + 2, end - i - 2);
        if (value.find('\0') != std::string::npos) {
            error = "NUL byte inside a request line";
            return false;
        }
        out.lines.emplace_back(text[i + 1], value);
        i = end + 1;
    }
    return true;
}

} // namespace xnsim
