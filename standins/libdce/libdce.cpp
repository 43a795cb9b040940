// Stand-in for the DCE runtime. It exports the five calls of DceRuntime.h by ordinal and does
// what a test tells it: before each call it reads the file named by XN_DCE_ANSWERS, whose lines
// are an ordinal followed by KEY=VALUE words, and it appends one line per call with the
// arguments it received to the file named by XN_DCE_LOG. A call without an answer line succeeds
// with status 0. The log says whether a password was given, never what it is: a validation
// whose answer names a password fails unless it was given.
//
// An answers file that cannot be read whole (a line in no form below, a file that is not there)
// answers nothing: every login call fails, says the file, the line and why on standard error,
// and the status text (202) is that same account.
//
//   ORDINAL KEY=VALUE ...      one call's answer; blank lines are skipped
//   875 result= status=        879 result= status= source= reset= password=
//   858 result= status=        873 status=                202 status= text=
//
// Numbers are decimal, or hexadecimal after "0x"; text and password run to the end of the line,
// blanks included. Lines for one ordinal add up, a later value replacing an earlier one.
#include "CodePage.h"
#include "DceRuntime.h"
#include "Library.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

std::mutex lock;
// Login contexts handed out: each names the user it was set up for, which the calls that
// receive it record.
std::vector<std::unique_ptr<std::string>> contexts;

using Answer = std::map<std::string, std::string>;

// The keys each ordinal reads; text and password take the rest of the line.
const std::map<unsigned, std::vector<std::string>> AnswerKeys = {
    {DCE_ORDINAL_SETUP_IDENTITY, {"result", "status"}},
    {DCE_ORDINAL_VALIDATE_IDENTITY, {"result", "status", "source", "reset", "password"}},
    {DCE_ORDINAL_CERTIFY_IDENTITY, {"result", "status"}},
    {DCE_ORDINAL_SET_CONTEXT, {"status"}},
    {DCE_ORDINAL_STATUS_TEXT, {"status", "text"}},
};

// What a call is answered when the answers file cannot be read: a status that fails every step
// of a login, setting the context included.
constexpr DceStatus AnswersUnreadable = 0x0DCE80F0;

bool wholeNumber(const std::string& text)
{
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    return *end == 0 && errno == 0 && value <= 0xFFFFFFFFull;
}

// Reads one line into the answers of its ordinal; empty, or why the line is not understood.
std::string readLine(const std::string& line, std::map<unsigned, Answer>& answers)
{
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos)
        return "";
    std::size_t end = line.find_first_of(" \t", at);
    const std::string first = line.substr(at, end - at);
    const auto keys =
        first.find_first_not_of("0123456789") == std::string::npos && first.size() <= 4
            ? AnswerKeys.find(static_cast<unsigned>(std::stoul(first)))
            : AnswerKeys.end();
    if (keys == AnswerKeys.end())
        return "it does not start with an ordinal of 202, 858, 873, 875 or 879";
    Answer& answer = answers[keys->first];
    while ((at = line.find_first_not_of(" \t", end)) != std::string::npos) {
        const std::size_t eq = line.find('=', at);
        end = line.find_first_of(" \t", at);
        if (eq == std::string::npos || eq > end)
            return "\"" + line.substr(at, end - at) + "\" is no KEY=VALUE word";
        const std::string key = line.substr(at, eq - at);
        if (std::find(keys->second.begin(), keys->second.end(), key) == keys->second.end()) {
            std::string known;
            for (const std::string& k : keys->second)
                known += (known.empty() ? "" : ", ") + k;
            return first + " reads no " + key + " (only " + known + ")";
        }
        if (key == "text" || key == "password") {
            answer[key] = line.substr(eq + 1);
            return "";
        }
        const std::string value =
            line.substr(eq + 1, end == std::string::npos ? end : end - eq - 1);
        if (!wholeNumber(value))
            return "the " + key + " value \"" + value + "\" is not a number of 32 bits";
        answer[key] = value;
    }
    return "";
}

// The answers of the file named by XN_DCE_ANSWERS, for ordinal; fault tells why the file could
// not be read whole (then nothing is answered).
Answer answerFor(unsigned ordinal, std::string& fault)
{
    fault.clear();
    const char* file = std::getenv("XN_DCE_ANSWERS");
    if (!file || !*file)
        return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        fault = std::string("XN_DCE_ANSWERS ") + file + " cannot be read: " + std::strerror(errno);
        return {};
    }
    std::map<unsigned, Answer> answers;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string why = readLine(line, answers);
        if (!why.empty()) {
            fault = std::string("XN_DCE_ANSWERS ") + file + " line " + std::to_string(number) +
                    " is not understood: " + why;
            return {};
        }
    }
    if (in.bad() || !in.eof()) {
        fault = std::string("XN_DCE_ANSWERS ") + file + " cannot be read";
        return {};
    }
    return answers[ordinal];
}

// A login call's answer; when the file could not be read, why goes to standard error.
Answer answerFor(unsigned ordinal)
{
    std::string fault;
    Answer answer = answerFor(ordinal, fault);
    if (!fault.empty()) {
        std::fprintf(stderr, "libdce: %s\n", fault.c_str());
        answer = {{"result", "0"}, {"status", std::to_string(AnswersUnreadable)}};
    }
    return answer;
}

unsigned long number(const std::map<std::string, std::string>& answer, const char* key,
                     unsigned long otherwise)
{
    auto it = answer.find(key);
    return it == answer.end() ? otherwise : std::strtoul(it->second.c_str(), nullptr, 0);
}

void record(const std::string& line)
{
    const char* file = std::getenv("XN_DCE_LOG");
    if (!file || !*file)
        return;
    std::ofstream out(file, std::ios::app);
    out << line << '\n';
}

std::string contextText(DceLoginContext context)
{
    for (const auto& made : contexts) {
        if (context == made.get())
            return *made;
    }
    return context ? "unknown" : "null";
}

std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

} // namespace

extern "C" {

int libdceSetupIdentity(const char* name, unsigned flags, DceLoginContext* context,
                        DceStatus* status)
{
    std::lock_guard<std::mutex> hold(lock);
    record("875 name=" + std::string(name ? name : "(null)") + " flags=" + std::to_string(flags));
    auto answer = answerFor(DCE_ORDINAL_SETUP_IDENTITY);
    *status = static_cast<DceStatus>(number(answer, "status", 0));
    int result = static_cast<int>(number(answer, "result", 1));
    *context = nullptr;
    if (result) {
        contexts.push_back(std::make_unique<std::string>(name ? name : ""));
        *context = contexts.back().get();
    }
    return result;
}

int libdceValidateIdentity(DceLoginContext context, DcePasswordRecord* password, int* resetPassword,
                           int* authenticationSource, DceStatus* status)
{
    std::lock_guard<std::mutex> hold(lock);
    std::string line = "879 context=" + contextText(context);
    if (password) {
        line += " version=" + std::to_string(password->version) +
                " pepper=" + (password->pepper ? "set" : "null") +
                " keytype=" + std::to_string(password->keyType) + " password=" +
                (!password->password   ? "(null)"
                 : *password->password ? "given"
                                       : "empty");
    }
    record(line);
    auto answer = answerFor(DCE_ORDINAL_VALIDATE_IDENTITY);
    *status = static_cast<DceStatus>(number(answer, "status", 0));
    *resetPassword = static_cast<int>(number(answer, "reset", 0));
    *authenticationSource = static_cast<int>(number(answer, "source", 0));
    auto expected = answer.find("password");
    if (expected != answer.end() &&
        (!password || !password->password || expected->second != password->password))
        return 0;
    return static_cast<int>(number(answer, "result", 1));
}

int libdceCertifyIdentity(DceLoginContext context, DceStatus* status)
{
    std::lock_guard<std::mutex> hold(lock);
    record("858 context=" + contextText(context));
    auto answer = answerFor(DCE_ORDINAL_CERTIFY_IDENTITY);
    *status = static_cast<DceStatus>(number(answer, "status", 0));
    return static_cast<int>(number(answer, "result", 1));
}

void libdceSetContext(DceLoginContext context, DceStatus* status)
{
    std::lock_guard<std::mutex> hold(lock);
    record("873 context=" + contextText(context));
    *status = static_cast<DceStatus>(number(answerFor(DCE_ORDINAL_SET_CONTEXT), "status", 0));
}

void libdceStatusText(DceStatus value, char* text, int* status)
{
    std::lock_guard<std::mutex> hold(lock);
    record("202 status=" + hex(value));
    std::string fault;
    auto answer = answerFor(DCE_ORDINAL_STATUS_TEXT, fault);
    auto given = answer.find("text");
    std::string reason = !fault.empty()          ? fault
                         : given != answer.end() ? given->second
                                                 : "DCE status " + hex(value);
    // Cut to the buffer where a character starts.
    if (reason.size() >= DCE_STATUS_TEXT_LENGTH)
        reason.resize(Utf8Boundary(reason.data(), reason.size(), DCE_STATUS_TEXT_LENGTH - 1));
    std::snprintf(text, DCE_STATUS_TEXT_LENGTH, "%s", reason.c_str());
    *status = static_cast<int>(number(answer, "status", 0));
}

extern const XnOrdinal XnOrdinals[] = {
    {DCE_ORDINAL_STATUS_TEXT, "libdceStatusText"},
    {DCE_ORDINAL_CERTIFY_IDENTITY, "libdceCertifyIdentity"},
    {DCE_ORDINAL_SET_CONTEXT, "libdceSetContext"},
    {DCE_ORDINAL_SETUP_IDENTITY, "libdceSetupIdentity"},
    {DCE_ORDINAL_VALIDATE_IDENTITY, "libdceValidateIdentity"},
    {0, nullptr},
};
}
