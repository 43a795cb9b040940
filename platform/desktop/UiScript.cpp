/*
 * Keeps scripted answers for windows and boxes, plus the UI log. UiScriptLoad parses "KEY: STEP;
 * STEP" lines into queues per key, and UiTakeAnswer pops them in order, first from the
 * XN_UI_SCRIPT file, which is read once on the first UiTakeAnswer or UiUnattended. UiLog lines are
 * kept in memory and also appended to the XN_UI_LOG file. Unanswered keys, the answered-box count
 * and a single left-up record are kept alongside. All of this state is shared across threads under
 * scriptLock.
 */
#include "UiScript.h"

#include "UiThread.h"

#include "ProcessStart.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace
{

// scriptLock guards every variable below it.
std::mutex scriptLock;
// One first-in, first-out queue per key such as "dialog 2001"; UiTakeAnswer takes the front.
std::map<std::string, std::deque<UiAnswer>> answers;
std::vector<std::string> unanswered;
std::vector<std::string> logLines;
// Stays true once a script is named or loaded, so UiUnattended holds even after every answer has
// been used. UiScriptReset leaves it set.
bool scriptGiven = false;
// Only grows. UiRecordLeftUp compares it with an earlier count to see whether a box was answered
// since then.
size_t answeredBoxes = 0;
std::string lastBoxText;
std::string leftUpKey, leftUpBox;
// One slot: the latest UiRecordLeftUp overwrites it, and UiTakeLeftUp clears it.
bool leftUp = false;

bool readWord(std::istringstream& in, std::string& word)
{
    in >> std::ws;
    // An unquoted word ends at whitespace. A quoted one may hold blanks and ends at the next
    // unescaped quote.
    if (in.peek() != '"')
        return static_cast<bool>(in >> word);
    in.get();
    word.clear();
    for (int c; (c = in.get()) != EOF;) {
        if (c == '\\') {
            int next = in.get();
            if (next == EOF)
                return false;
            // \n becomes a line break; any other escaped character stands for itself, so "a\"b\\c"
            // reads as a"b\c.
            word += next == 'n' ? '\n' : static_cast<char>(next);
        } else if (c == '"') {
            return true;
        } else {
            word += static_cast<char>(c);
        }
    }
    // An unterminated quote, or a backslash at the end, fails the word.
    return false;
}

bool toNumber(const std::string& s, int& value)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    // Base 0 takes decimal, hex and octal: "0x10" gives 16 and "010" gives 8. Trailing characters
    // or values outside ±2147483647 are refused.
    long v = std::strtol(s.c_str(), &end, 0);
    if (*end || v < -2147483647L || v > 2147483647L)
        return false;
    value = static_cast<int>(v);
    return true;
}

// One step of a script line, e.g. set 2017 "text".
bool parseStep(const std::string& text, UiStep& step)
{
    std::istringstream in(text);
    std::string a, b;
    if (!(in >> step.verb))
        return false;
    const std::string& v = step.verb;
    bool ok = true;
    // Each verb reads its own fields in order. "cancel" and "state" take none.
    if (v == "set") {
        ok = readWord(in, a) && toNumber(a, step.id) && readWord(in, step.text);
    } else if (v == "check") {
        // A check with no value means 1: "check 2051" checks, while "check 2051 0" clears.
        step.value = 1;
        ok = readWord(in, a) && toNumber(a, step.id);
        if (ok && readWord(in, b))
            ok = toNumber(b, step.value);
    } else if (v == "label") {
        ok = readWord(in, a) && toNumber(a, step.id) && readWord(in, b) &&
             toNumber(b, step.value) && readWord(in, step.text);
    } else if (v == "choose" || v == "select" || v == "column" || v == "key") {
        ok = readWord(in, a) && toNumber(a, step.id) && readWord(in, b) && toNumber(b, step.value);
    } else if (v == "click" || v == "focus" || v == "answer") {
        ok = readWord(in, a) && toNumber(a, step.id);
    } else if (v == "page") {
        ok = readWord(in, a) && toNumber(a, step.value);
    } else if (v == "path") {
        ok = readWord(in, step.text);
    } else if (v != "cancel" && v != "state") {
        return false;
    }
    std::string rest;
    // Any word left over refuses the step, so "click 2022 now" is bad.
    return ok && !(in >> rest);
}

// What a step's words are, for a line that gets them wrong; empty for a verb that is no step.
std::string stepForm(const std::string& verb)
{
    static const std::map<std::string, std::string> forms = {{"set", "set ID \"TEXT\""},
                                                             {"check", "check ID [0|1]"},
                                                             {"choose", "choose ID N"},
                                                             {"select", "select ID N"},
                                                             {"column", "column ID N"},
                                                             {"key", "key ID CODE"},
                                                             {"label", "label ID N \"TEXT\""},
                                                             {"click", "click ID"},
                                                             {"focus", "focus ID"},
                                                             {"answer", "answer ID"},
                                                             {"page", "page N"},
                                                             {"path", "path \"FILE\""},
                                                             {"cancel", "cancel"},
                                                             {"state", "state"}};
    const auto found = forms.find(verb);
    return found == forms.end() ? std::string() : found->second;
}

// Why a step that parseStep refused is wrong.
std::string stepFault(const std::string& text)
{
    std::istringstream in(text);
    std::string verb;
    in >> verb;
    const std::string form = stepForm(verb);
    if (form.empty())
        return "\"" + verb +
               "\" is no step (set, check, choose, click, focus, page, select, "
               "label, column, key, answer, path, cancel, state)";
    return "it is written " + form;
}

// Splits at ";" outside quotes.
std::vector<std::string> splitSteps(const std::string& text)
{
    // Always at least one part; empty or blank parts are skipped by UiScriptLoad.
    std::vector<std::string> parts(1);
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Inside quotes a backslash and the character after it are copied together, so \" does not
        // end the quote and "a;b" stays one part.
        if (quoted && c == '\\' && i + 1 < text.size()) {
            parts.back() += c;
            parts.back() += text[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// Queues the answers of the file named by XN_UI_SCRIPT, once per process.
void readScriptFile()
{
    static std::once_flag once;
    // scriptGiven is set before reading, so a file that is refused still makes the process
    // unattended and leaves no answers queued.
    std::call_once(once, [] {
        const char* name = std::getenv("XN_UI_SCRIPT");
        if (!name || !*name)
            return;
        {
            std::lock_guard<std::mutex> hold(scriptLock);
            scriptGiven = true;
        }
        std::ifstream in(name);
        std::stringstream text;
        // errno is taken right after the open attempt, before the read can change it.
        const int openError = errno;
        if (in.is_open())
            text << in.rdbuf();
        std::string error = std::string("it cannot be read: ") + std::strerror(openError);
        if (in.is_open() && in.bad())
            error = "it cannot be read";
        if (!in.is_open() || in.bad() || !UiScriptLoad(text.str(), error)) {
            UiLog("script " + UiQuote(name) + " refused: " + error);
            // Said where the person who started the program looks: no window will be answered.
            std::fprintf(stderr, "%s: the answer script %s (XN_UI_SCRIPT) cannot be used, %s\n",
                         ProgramName(), name, error.c_str());
        }
    });
}

} // namespace

// Escapes quotes and backslashes and writes line breaks as \n and \r, so text with quotes or
// breaks stays one log line: He said "hi" becomes "He said \"hi\"".
std::string UiQuote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\r') {
            out += "\\r";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

void UiScriptAdd(const std::string& key, UiAnswer answer)
{
    std::lock_guard<std::mutex> hold(scriptLock);
    answers[key].push_back(std::move(answer));
}

bool UiScriptLoad(const std::string& text, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    std::vector<std::pair<std::string, UiAnswer>> parsed;
    // Lines are numbered from 1, counting blank and comment lines, so errors name the line as the
    // file shows it.
    for (int no = 1; std::getline(lines, line); ++no) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        // The key ends at the first colon; steps after it may contain colons.
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            error = "line " + std::to_string(no) + ": no \":\" after the key (\"KEY: STEP; STEP\")";
            return false;
        }
        std::istringstream keyIn(line.substr(0, colon));
        std::string kind, id, extra;
        keyIn >> kind;
        // "file" and "menu" (a pop-up menu) have no id.
        const bool single = kind == "file" || kind == "menu";
        if (!single)
            keyIn >> id;
        int number = 0;
        // dialog, sheet, msgbox and frame need a numeric id, msgbox also takes "*", file and menu
        // take none, and any extra word is refused.
        if ((kind != "dialog" && kind != "sheet" && kind != "msgbox" && kind != "frame" &&
             !single) ||
            (!single && !(id == "*" && kind == "msgbox") && !toNumber(id, number)) ||
            (keyIn >> extra)) {
            const std::string given = line.substr(first, colon - first);
            error = "line " + std::to_string(no) + ": bad key \"" + given +
                    "\" (dialog ID, sheet ID, msgbox ID, msgbox *, frame ID, file or menu)";
            return false;
        }
        UiAnswer answer;
        for (const std::string& part : splitSteps(line.substr(colon + 1))) {
            if (part.find_first_not_of(" \t\r") == std::string::npos)
                continue;
            UiStep step;
            if (!parseStep(part, step)) {
                const size_t start = part.find_first_not_of(" \t");
                const size_t end = part.find_last_not_of(" \t\r");
                error = "line " + std::to_string(no) + ": bad step \"" +
                        part.substr(start, end + 1 - start) + "\": " + stepFault(part);
                return false;
            }
            answer.steps.push_back(step);
        }
        // The key is rebuilt from its words, so "dialog   2001" queues under "dialog 2001"; the id
        // keeps the spelling it was written with.
        parsed.emplace_back(single ? kind : kind + " " + id, std::move(answer));
    }
    // Nothing is queued until every line has parsed, so a refused script adds no answers.
    std::lock_guard<std::mutex> hold(scriptLock);
    scriptGiven = true;
    for (auto& [key, answer] : parsed)
        answers[key].push_back(std::move(answer));
    return true;
}

void UiScriptReset()
{
    // Only the answers, unanswered keys and log are cleared; scriptGiven, the answered-box count
    // and the left-up slot are kept.
    std::lock_guard<std::mutex> hold(scriptLock);
    answers.clear();
    unanswered.clear();
    logLines.clear();
}

std::vector<std::string> UiScriptLeft()
{
    std::lock_guard<std::mutex> hold(scriptLock);
    std::vector<std::string> left;
    // A key appears once for each answer still queued, in the map's sorted key order.
    for (const auto& [key, queue] : answers) {
        for (size_t i = 0; i < queue.size(); ++i)
            left.push_back(key);
    }
    return left;
}

std::vector<std::string> UiUnanswered()
{
    std::lock_guard<std::mutex> hold(scriptLock);
    return unanswered;
}

void UiRecordUnanswered(const std::string& key)
{
    std::lock_guard<std::mutex> hold(scriptLock);
    unanswered.push_back(key);
}

void UiRecordAnsweredBox(const std::string& text)
{
    std::lock_guard<std::mutex> hold(scriptLock);
    ++answeredBoxes;
    lastBoxText = text;
}

size_t UiAnsweredBoxCount()
{
    std::lock_guard<std::mutex> hold(scriptLock);
    return answeredBoxes;
}

void UiRecordLeftUp(const std::string& key, size_t boxesBefore)
{
    std::lock_guard<std::mutex> hold(scriptLock);
    leftUp = true;
    leftUpKey = key;
    // The box text is kept only when a box was answered after the boxesBefore count was taken;
    // otherwise it is left empty.
    leftUpBox = answeredBoxes > boxesBefore ? lastBoxText : std::string();
}

bool UiTakeLeftUp(std::string& key, std::string& boxText)
{
    std::lock_guard<std::mutex> hold(scriptLock);
    if (!leftUp)
        return false;
    leftUp = false;
    key = leftUpKey;
    boxText = leftUpBox;
    return true;
}

bool UiTakeAnswer(const std::string& key, UiAnswer& out)
{
    readScriptFile();
    std::lock_guard<std::mutex> hold(scriptLock);
    // The exact key wins; a "msgbox N" key then falls back to the "msgbox *" queue.
    for (const std::string& k : {key, key.rfind("msgbox ", 0) == 0 ? std::string("msgbox *")
                                                                    : std::string()}) {
        auto it = answers.find(k);
        if (it != answers.end() && !it->second.empty()) {
            out = std::move(it->second.front());
            it->second.pop_front();
            return true;
        }
    }
    return false;
}

bool UiUnattended()
{
    readScriptFile();
    {
        std::lock_guard<std::mutex> hold(scriptLock);
        // A named or loaded script, or any queued answer, means no person is expected; otherwise
        // it depends on UiIsOffscreen.
        if (scriptGiven || !answers.empty())
            return true;
    }
    return UiIsOffscreen();
}

void UiLog(const std::string& line)
{
    {
        std::lock_guard<std::mutex> hold(scriptLock);
        // Every line is kept in memory whether or not XN_UI_LOG is set.
        logLines.push_back(line);
    }
    const char* name = std::getenv("XN_UI_LOG");
    if (!name || !*name)
        return;
    // One write per line with O_APPEND, so lines of several processes never interleave.
    int fd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // A log file that cannot be opened is skipped silently; the memory copy remains.
    if (fd < 0)
        return;
    std::string out = line + "\n";
    ssize_t n = ::write(fd, out.data(), out.size());
    (void)n;
    ::close(fd);
}

std::vector<std::string> UiLogLines()
{
    // Returns a copy, so callers may read it while other threads keep logging.
    std::lock_guard<std::mutex> hold(scriptLock);
    return logLines;
}
