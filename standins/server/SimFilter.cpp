/*
 * Turns a find filter's text into a tree of shared Nodes and tests that tree against an object's
 * attribute values. Parser is a recursive-descent reader over one text: parseChain takes "||" and
 * then "&&" chains, parseTerm takes parentheses, and parseComparison reads attribute, operator and
 * value. Only the first failure's reason is kept, and any failure leaves no tree. evaluate walks
 * the tree and asks the Values callback for each compared attribute.
 */
#include "SimFilter.h"

#include <cctype>

namespace xnsim
{

// All matches everything and is what an empty filter becomes; And and Or use left and right; the
// comparison kinds use attribute and value.
struct SimFilter::Node {
    enum Kind { All, And, Or, Equal, NotEqual, Prefix } kind = All;
    std::shared_ptr<Node> left, right;
    std::string attribute, value;
};

namespace
{

using Node = SimFilter::Node;

class Parser
{
public:
    explicit Parser(const std::string& text) : text(text) {}

    // Leftover text counts as an error only after a successful parse. The node is returned only
    // when no reason was recorded, so a caller sees either a whole tree or null with a reason.
    std::shared_ptr<Node> parse(std::string& error)
    {
        auto node = parseOr();
        skipBlanks();
        if (node && at < text.size())
            fail("unexpected text at " + std::to_string(at));
        error = problem;
        return problem.empty() ? node : nullptr;
    }

private:
    void skipBlanks()
    {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    }
    // Skips blanks and then matches the literal token; on no match the position stays after the
    // skipped blanks.
    bool take(const char* token)
    {
        skipBlanks();
        if (text.compare(at, std::char_traits<char>::length(token), token) != 0)
            return false;
        at += std::char_traits<char>::length(token);
        return true;
    }
    // Keeps the earliest reason, so a failure reported further up does not hide where parsing
    // first stopped.
    std::shared_ptr<Node> fail(const std::string& why)
    {
        if (problem.empty())
            problem = why;
        return nullptr;
    }
    std::shared_ptr<Node> join(Node::Kind kind, std::shared_ptr<Node> left,
                               std::shared_ptr<Node> right)
    {
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    // "||" joins "&&" chains, which join terms: "&&" binds tighter.
    std::shared_ptr<Node> parseOr() { return parseChain(true); }

    // Chains are left-associative, so "a==1 && b==2 && c==3" gives And(And(a,b),c), and "x==1 ||
    // y==2 && z==3" gives Or(x, And(y,z)). A failed right side returns null without a reason of
    // its own because every null here starts in fail.
    std::shared_ptr<Node> parseChain(bool orLevel)
    {
        auto next = [&] { return orLevel ? parseChain(false) : parseTerm(); };
        auto left = next();
        while (left && take(orLevel ? "||" : "&&")) {
            auto right = next();
            if (!right)
                return nullptr;
            left = join(orLevel ? Node::Or : Node::And, left, right);
        }
        return left;
    }

    std::shared_ptr<Node> parseTerm()
    {
        if (take("(")) {
            // depth drops only once ")" is matched; a failure ends the whole parse, so it never
            // needs to drop.
            if (++depth > maxDepth)
                return fail("parentheses nested too deeply at " + std::to_string(at));
            auto inner = parseOr();
            if (!inner)
                return nullptr;
            if (!take(")"))
                return fail("missing ) at " + std::to_string(at));
            --depth;
            return inner;
        }
        return parseComparison();
    }

    std::shared_ptr<Node> parseComparison()
    {
        // Counted before reading, so the 1001st comparison fails.
        if (++comparisons > maxComparisons)
            return fail("more than " + std::to_string(maxComparisons) + " comparisons");
        skipBlanks();
        auto node = std::make_shared<Node>();
        const std::size_t start = at;
        // The attribute ends at a blank, '=', '!' or a parenthesis, so "a==b" gives "a"; "a=b"
        // then fails for want of an operator.
        while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])) &&
               text[at] != '=' && text[at] != '!' && text[at] != '(' && text[at] != ')')
            ++at;
        node->attribute = text.substr(start, at - start);
        if (node->attribute.empty())
            return fail("attribute name expected at " + std::to_string(at));
        if (take("=="))
            node->kind = Node::Equal;
        else if (take("=*"))
            node->kind = Node::Prefix;
        else if (take("!="))
            node->kind = Node::NotEqual;
        else
            return fail("operator expected after " + node->attribute);
        skipBlanks();
        // For example, 'it\'s' gives it's, and 'a\b' keeps its backslash as a\b.
        if (at < text.size() && text[at] == '\'') {
            // The clients' quoting: a backslash escapes an apostrophe or a backslash; any other
            // backslash is itself.
            std::size_t end = at + 1;
            for (; end < text.size() && text[end] != '\''; ++end) {
                if (text[end] == '\\' && end + 1 < text.size() &&
                    (text[end + 1] == '\'' || text[end + 1] == '\\'))
                    ++end;
                node->value += text[end];
            }
            if (end >= text.size())
                return fail("unterminated quote after " + node->attribute);
            at = end + 1;
            return node;
        }
        // An unquoted value runs to a blank, ")", "&&" or "||", so "a==b&&c==d" gives "b". It may
        // be empty, as in "a== ".
        const std::size_t valueStart = at;
        while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])) &&
               text[at] != ')' && text.compare(at, 2, "&&") != 0 && text.compare(at, 2, "||") != 0)
            ++at;
        node->value = text.substr(valueStart, at - valueStart);
        return node;
    }

    // Parsing, matching and freeing a filter recurse along its nesting and its chains: these
    // bounds keep a request's filter from exhausting a connection thread's stack.
    static constexpr int maxDepth = 100;
    static constexpr int maxComparisons = 1000;

    const std::string& text;
    std::size_t at = 0;
    std::string problem;
    int depth = 0;
    int comparisons = 0;
};

bool evaluate(const Node& node, const SimFilter::Values& values)
{
    switch (node.kind) {
    case Node::All:
        return true;
    case Node::And:
        return evaluate(*node.left, values) && evaluate(*node.right, values);
    case Node::Or:
        return evaluate(*node.left, values) || evaluate(*node.right, values);
    default:
        break;
    }
    // No values counts as one empty value, so "a==" matches a missing attribute and "a!=x" matches
    // it too.
    std::vector<std::string> held = values(node.attribute);
    if (held.empty())
        held.emplace_back();
    bool any = false;
    for (const std::string& v : held) {
        if (node.kind == Node::Prefix ? v.compare(0, node.value.size(), node.value) == 0
                                      : SimFilter::glob(v, node.value))
            any = true;
    }
    // "!=" negates the any: with values {"p1","p2"}, "printer!=p1" is false because one value
    // equals p1.
    return node.kind == Node::NotEqual ? !any : any;
}

} // namespace

// Backtracking glob. On a mismatch after a "*", matching restarts one text byte further along. For
// "abcbd" against "a*bd", the first "b" is tried and fails at "c", and the second "b" then
// matches. Trailing stars are consumed at the end, so "*" matches the empty text, while an empty
// pattern matches only the empty text.
bool SimFilter::glob(const std::string& text, const std::string& pattern)
{
    std::size_t t = 0, p = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool SimFilter::parse(const std::string& text, std::string& error)
{
    std::string body = text;
    // Trims spaces, tabs and line feeds only, then drops one pair of enclosing double quotes; so
    // "\"  \"" becomes blanks and gives an All node.
    const auto first = body.find_first_not_of(" \t\n");
    const auto last = body.find_last_not_of(" \t\n");
    body = first == std::string::npos ? std::string() : body.substr(first, last - first + 1);
    if (body.size() >= 2 && body.front() == '"' && body.back() == '"')
        body = body.substr(1, body.size() - 2);
    error.clear();
    if (body.find_first_not_of(" \t\n") == std::string::npos) {
        root = std::make_shared<Node>();
        return true;
    }
    // Parser keeps a reference to body, which lives until this statement ends.
    root = Parser(body).parse(error);
    return root != nullptr;
}

bool SimFilter::matches(const Values& values) const
{
    // A filter never parsed, or whose parse failed (root null), matches everything.
    return !root || evaluate(*root, values);
}

} // namespace xnsim
