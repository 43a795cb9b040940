// The simulator's reading of a find filter, the text of a request's "zf" line:
//
//   (1.0.10175.1.3.1.43==p1) && (1.0.10175.1.3.1.2=*'alice@')
//   "((1.3.57.0.4.3.3.2.119==*) && (1.0.10175.1.3.2.0==p1))"
//
// A comparison is an attribute name, an operator and a value: "==" matches a value equal to
// the text, where "*" in the text matches any run (so "==*" matches every object); "=*"
// matches a value that begins with the text; "!=" is the negation of "==". A value that
// may hold blanks stands in apostrophes, inside which a backslash escapes an apostrophe or a
// backslash (any other backslash is itself); a double quote quotes nothing. Comparisons join
// with "&&" and "||" ("&&" binds tighter) and group with parentheses; one pair of quotes around
// the whole filter is dropped. An attribute without values compares as one empty value; a
// missing attribute likewise. A filter holds at most 1000 comparisons and 100 levels of
// parentheses.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace xnsim
{

class SimFilter
{
public:
    using Values = std::function<std::vector<std::string>(const std::string& attribute)>;

    // An empty text gives a filter that matches everything. False, with a reason, for a text
    // that is not a filter.
    bool parse(const std::string& text, std::string& error);
    bool matches(const Values& values) const;

    // "*" in the pattern matches any run of bytes; everything else matches itself.
    static bool glob(const std::string& text, const std::string& pattern);

    struct Node;

private:
    std::shared_ptr<Node> root;
};

} // namespace xnsim
