/*
 * Parses the line-based text of a dialog template into a DialogTemplate. Each line is split into
 * words, a double-quoted text being one word marked quoted; blank lines and lines starting with an
 * unquoted # are skipped. A line is a caption, a size, or else a control whose first word names a
 * kind, followed by id, position, size, quoted text and options. out is replaced only when every
 * line parses, ids other than -1 are unique and a size line was seen; otherwise error names the
 * line.
 */
#include "DialogTemplate.h"

#include <charconv>
#include <set>

namespace
{

struct KindName {
    ControlKind kind;
    const char* name;
};

// Each control kind with its template keyword; parseControl and controlKindName both search it.
const KindName kindNames[] = {
    {ControlKind::Static, "static"}, {ControlKind::Edit, "edit"},
    {ControlKind::MultiEdit, "medit"}, {ControlKind::Check, "check"},
    {ControlKind::Button, "button"},   {ControlKind::Combo, "combo"},
    {ControlKind::List, "list"},       {ControlKind::Group, "group"},
    {ControlKind::Icon, "icon"},
};

// Splits a line into words and quoted texts; a quoted text keeps its quotes off and is
// marked so "" is still a word.
struct Word {
    std::string text;
    bool quoted = false;
};

bool splitLine(std::string_view line, std::vector<Word>& words, std::string& error)
{
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        Word w;
        // name="quoted value" stays one word.
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            if (line[i] == '"') {
                w.quoted = true;
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    char c = line[i++];
                    // A backslash takes the next character literally, so \" puts a quote into the
                    // text.
                    if (c == '\\' && i < line.size()) {
                        w.text += line[i++];
                    } else if (c == '"') {
                        closed = true;
                        break;
                    } else {
                        w.text += c;
                    }
                }
                if (!closed) {
                    error = "unterminated text";
                    return false;
                }
            } else {
                w.text += line[i++];
            }
        }
        words.push_back(std::move(w));
    }
    return true;
}

bool toInt(const std::string& s, int& value)
{
    // Accepts only a whole decimal number that fits an int: "12x", an empty string or a leading +
    // fail.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

// Keeps empty parts: "a||b" gives three and "a|" two, while an empty string gives none.
std::vector<std::string> splitBars(const std::string& s)
{
    std::vector<std::string> parts;
    if (s.empty())
        return parts;
    size_t start = 0;
    for (;;) {
        size_t bar = s.find('|', start);
        parts.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return parts;
        start = bar + 1;
    }
}

bool parseControl(const std::vector<Word>& w, ControlTemplate& c, std::string& error)
{
    bool known = false;
    for (const KindName& k : kindNames) {
        if (w[0].text == k.name) {
            c.kind = k.kind;
            known = true;
        }
    }
    if (!known) {
        error = "unknown control kind \"" + w[0].text + "\"";
        return false;
    }
    // Words 1 to 5 must be whole numbers and word 6 quoted, so edit 1001 10 10 80 12 "" is the
    // shortest edit line; negative width or height fails, negative x, y or id do not.
    if (w.size() < 7 || !w[6].quoted || !toInt(w[1].text, c.id) || !toInt(w[2].text, c.x) ||
        !toInt(w[3].text, c.y) || !toInt(w[4].text, c.width) || !toInt(w[5].text, c.height) ||
        c.width < 0 || c.height < 0) {
        error = "expected: kind id x y width height \"text\"";
        return false;
    }
    c.text = w[6].text;
    for (size_t i = 7; i < w.size(); ++i) {
        const std::string& opt = w[i].text;
        size_t eq = opt.find('=');
        std::string name = opt.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : opt.substr(eq + 1);
        // default and disabled take no value, so default=1 ends in the bad-option error.
        if (name == "default" && eq == std::string::npos) {
            c.isDefault = true;
        } else if (name == "disabled" && eq == std::string::npos) {
            c.disabled = true;
        } else if (name == "limit" && toInt(value, c.limit) && c.limit >= 0) {
        } else if (name == "items") {
            c.items = splitBars(value);
        } else if (name == "columns") {
            c.columns = splitBars(value);
        } else if (name == "options") {
            c.options = value;
        } else {
            error = "bad option \"" + opt + "\"";
            return false;
        }
    }
    return true;
}

} // namespace

// The first control with the id, or null; several controls may have id -1, so control(-1) gives
// the first of them.
const ControlTemplate* DialogTemplate::control(int wanted) const
{
    for (const ControlTemplate& c : controls) {
        if (c.id == wanted)
            return &c;
    }
    return nullptr;
}

const char* controlKindName(ControlKind kind)
{
    for (const KindName& k : kindNames) {
        if (k.kind == kind)
            return k.name;
    }
    return "?";
}

bool parseDialogTemplate(std::string_view text, DialogTemplate& out, std::string& error)
{
    // Filled separately so a failure leaves out untouched; only the id is carried over.
    DialogTemplate result;
    result.id = out.id;
    std::set<int> ids;
    int lineNo = 0;
    size_t pos = 0;
    // pos <= size gives a text ending in \n an empty last line; a \r before \n is skipped by
    // splitLine as blank space.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() + 1 : end + 1;
        ++lineNo;
        std::vector<Word> w;
        std::string why;
        if (!splitLine(line, w, why)) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
        // text[0] is read only for an unquoted word, which splitLine never leaves empty.
        if (w.empty() || (!w[0].quoted && w[0].text[0] == '#'))
            continue;
        // A caption needs exactly one quoted word and size two positive whole numbers; any other
        // shape is parsed as a control and fails as an unknown kind.
        if (w[0].text == "caption" && w.size() == 2 && w[1].quoted) {
            result.caption = w[1].text;
        } else if (w[0].text == "size" && w.size() == 3 && toInt(w[1].text, result.width) &&
                   toInt(w[2].text, result.height) && result.width > 0 && result.height > 0) {
        } else {
            ControlTemplate c;
            if (!parseControl(w, c, why)) {
                error = "line " + std::to_string(lineNo) + ": " + why;
                return false;
            }
            if (c.id != -1 && !ids.insert(c.id).second) {
                error = "line " + std::to_string(lineNo) + ": id " + std::to_string(c.id) +
                        " used twice";
                return false;
            }
            result.controls.push_back(std::move(c));
        }
    }
    // Only a size line sets width here, always to a positive value, so this reports that none was
    // seen.
    if (result.width <= 0) {
        error = "no size line";
        return false;
    }
    out = std::move(result);
    return true;
}
