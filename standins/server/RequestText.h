// The simulator's reading of a request text: "zC" and the request code as one raw byte, then
// lines of "z", a key letter and a value. It is read by bytes, since the code byte may itself be
// a line feed (request 10) or any other white-space byte.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace xnsim
{

// One attribute of attribute text: a name, its operator ("=", "+=", "-=" or "==") and values.
struct AttributeText {
    std::string name;
    std::string op;
    std::vector<std::string> values;
};

// Reads attribute text: "name = v1 v2 other = 'x y' n== m += {a {b}}". Quoted values lose
// their quotes and escapes. False, with a reason, for text that is not attribute text.
bool parseAttributeText(const std::string& text, std::vector<AttributeText>& out,
                        std::string& error);

// Writes one value as the server does in replies: double quotes, inner double quotes and
// backslashes escaped with a backslash.
std::string quoteValue(const std::string& value);

struct Request {
    int code = 0;
    // Every line after the first, in order: key letter and value.
    std::vector<std::pair<char, std::string>> lines;

    // Values of the first line with that key; empty text when absent.
    std::string value(char key) const;
    bool has(char key) const;
    // Values of every line with that key, in order.
    std::vector<std::string> values(char key) const;
    // Every attribute of the "zx" lines, in order (the identity and DCE lines included).
    std::vector<AttributeText> attributes() const;
    // The first attribute of that name in the "zx" lines; false when there is none.
    bool attribute(const std::string& name, AttributeText& out) const;
};

// Parses a whole request as received (a terminating NUL may follow the last line feed). False,
// with a reason, for a malformed text.
bool parseRequest(const std::string& bytes, Request& out, std::string& error);

} // namespace xnsim
