// Stand-in for the DCE runtime. It exports the five calls of DceRuntime.h by ordinal and does
// what a test tells it: before each call it reads the file named by XN_DCE_ANSWERS, whose lines
// are an ordinal followed by key=value words (result, status, source, reset, text, password), and
// it appends one line per call with the arguments it received to the file named by XN_DCE_LOG.
// A call without an answer line succeeds with status 0. The log says whether a password was
// given, never what it is: a validation whose answer names a password fails unless it was given.
#include "DceRuntime.h"
#include "Library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::mutex lock;
// Login contexts handed out: each names the user it was set up for, which the calls that
// receive it record.
std::vector<std::unique_ptr<std::string>> contexts;

std::map<std::string, std::string> answerFor(unsigned ordinal)
{
    std::map<std::string, std::string> answer;
    const char* file = std::getenv("XN_DCE_ANSWERS");
    if (!file || !*file)
        return answer;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        unsigned number = 0;
        if (!(words >> number) || number != ordinal)
            continue;
        std::string word;
        while (words >> word) {
            size_t eq = word.find('=');
            if (eq != std::string::npos)
                answer[word.substr(0, eq)] = word.substr(eq + 1);
        }
        // A text or a password runs to the end of the line, blanks included.
        for (const char* key : {"text", "password"}) {
            size_t at = line.find(std::string(key) + "=");
            if (at != std::string::npos)
                answer[key] = line.substr(at + std::strlen(key) + 1);
        }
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
    auto answer = answerFor(DCE_ORDINAL_STATUS_TEXT);
    auto given = answer.find("text");
    std::string reason = given != answer.end() ? given->second : "DCE status " + hex(value);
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
