/*
 * Turns a script text into a Script. "connect" lines set the connect fault, "rule" lines open a
 * rule, and every other line that is not blank or a comment becomes an action of the last rule
 * opened. Action texts pass through unescape and raw bytes through parseHex. ScriptRule::matches
 * later tests a rule's condition against a request. Each line that cannot be read is appended to
 * error with its number, and parsing goes on with the next line.
 */
#include "Script.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A backslash at the very end is kept as it is. Any other escape letter yields itself: "\q" gives
// q, and "\\" gives one backslash. "\x" needs exactly two hex digits: "\x41z" gives one byte and
// then z, while "\xZ1" gives x, Z and 1.
std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == '0')
            out += '\0';
        else if (c == 'x' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                 hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else
            out += c;
    }
    return out;
}

// Blanks between the digits are dropped and the bytes are appended to out. "0a 1b" gives two
// bytes, while "0a 1" fails because three digits remain.
bool parseHex(const std::string& text, std::string& out)
{
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits += c;
    if (digits.size() % 2)
        return false;
    for (size_t i = 0; i < digits.size(); i += 2) {
        int high = hexValue(digits[i]), low = hexValue(digits[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

// Splits "word rest of line" at the first blank.
void splitWord(const std::string& line, std::string& word, std::string& rest)
{
    size_t blank = line.find(' ');
    word = line.substr(0, blank);
    rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

// Each of the simple words takes the rest of the line, unescaped, as its text, even when its
// action has no use for it.
bool parseAction(const std::string& word, const std::string& rest, ScriptAction& action)
{
    static const struct {
        const char* word;
        ScriptAction::Kind kind;
    } simple[] = {{"out", ScriptAction::Out},
                  {"err", ScriptAction::Err},
                  {"cmd", ScriptAction::Cmd},
                  {"readbyte", ScriptAction::ReadByte},
                  {"readframe", ScriptAction::ReadFrame},
                  {"end", ScriptAction::End},
                  {"close", ScriptAction::Close},
                  {"stall", ScriptAction::Stall},
                  {"again", ScriptAction::Again}};
    for (const auto& entry : simple) {
        if (word == entry.word) {
            action.kind = entry.kind;
            action.text = unescape(rest);
            return true;
        }
    }
    if (word == "raw") {
        action.kind = ScriptAction::Raw;
        return parseHex(rest, action.text);
    }
    if (word == "file" || word == "ask") {
        action.kind = word == "file" ? ScriptAction::File : ScriptAction::Ask;
        std::string type;
        splitWord(rest, type, action.text);
        action.text = unescape(action.text);
        // atoi reads a type it cannot parse as 0, so "file x NAME" fails here like any type
        // outside 3 to 5.
        action.fileType = std::atoi(type.c_str());
        return action.fileType >= 3 && action.fileType <= 5;
    }
    return false;
}

} // namespace

bool ScriptRule::matches(const SimRequest& request) const
{
    switch (condition) {
    case Any:
        return true;
    case Command:
        return request.command == command;
    case Contains:
        // The search runs over the request text as received, so a search text written with \0 can
        // match the terminating NUL.
        return request.text.find(contains) != std::string::npos;
    }
    return false;
}

Script Script::load(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty script and leaves error untouched, just as an
    // empty file does.
    if (!in)
        return Script();
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), error);
}

Script Script::parse(const std::string& text, std::string& error)
{
    Script script;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Line numbers count blank and comment lines too, so the numbers in error match the file's own
    // lines.
    while (std::getline(lines, line)) {
        ++number;
        size_t start = line.find_first_not_of(" \t");
        // Leading blanks and tabs are skipped, so actions may be indented under their rule.
        if (start == std::string::npos || line[start] == '#')
            continue;
        std::string word, rest;
        splitWord(line.substr(start), word, rest);
        bool good = true;
        if (word == "connect") {
            // A later "connect" line replaces an earlier one. An unknown fault is reported and
            // leaves the previous fault in place.
            if (rest == "nak-job")
                script.connectFault = ConnectFault::NakJob;
            else if (rest == "nak-control")
                script.connectFault = ConnectFault::NakControl;
            else if (rest == "close")
                script.connectFault = ConnectFault::Close;
            else if (rest == "stall")
                script.connectFault = ConnectFault::Stall;
            else
                good = false;
        } else if (word == "rule") {
            ScriptRule rule;
            std::string kind, value;
            splitWord(rest, kind, value);
            if (kind == "command") {
                rule.condition = ScriptRule::Command;
                // atoi reads N, so a count that is not a number gives command 0.
                rule.command = std::atoi(value.c_str());
            } else if (kind == "contains") {
                rule.condition = ScriptRule::Contains;
                rule.contains = unescape(value);
            } else
                good = kind == "any";
            // The rule is added even when its condition was not understood, keeping its default
            // Any condition, so the actions that follow still attach to it.
            script.rules.push_back(rule);
        } else {
            ScriptAction action;
            // An action before any rule line is reported and dropped.
            good = !script.rules.empty() && parseAction(word, rest, action);
            if (good)
                script.rules.back().actions.push_back(action);
        }
        if (!good)
            error += "script line " + std::to_string(number) + " not understood: " + line + "\n";
    }
    return script;
}
