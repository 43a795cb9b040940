/*
 * Answers a program's command line for help or refusal, and shapes names and values for its
 * messages. Help is written through writeOutput and closed by endProgram, so lost help turns exit
 * 0 into 1; a refusal goes to standard error with exit 2. CheckNoArguments returns -1 when the
 * program should go on.
 */
#include "ProgramUsage.h"

#include "ProcessStart.h"
#include "ProgramOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

bool HelpAsked(int argc, char* const* argv)
{
    // Only a lone argument counts: "NAME --help x" is not help.
    return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

int ShowHelp(const char* about, const char* usage)
{
    writeOutput(about, std::strlen(about));
    writeOutput(usage, std::strlen(usage));
    return endProgram(0);
}

int RefuseCommandLine(const char* why, const char* usage)
{
    if (why)
        std::fputs(why, stderr);
    std::fputs(usage, stderr);
    return 2;
}

int CheckNoArguments(int argc, char* const* argv, const char* about)
{
    const char* const name = ProgramName();
    const std::string usage = std::string("usage: ") + name + "\n";
    if (HelpAsked(argc, argv))
        return ShowHelp(about, usage.c_str());
    // argc 1 (only the program's name) means there are no arguments.
    if (argc <= 1)
        return -1;
    // Only the first extra argument is named: given "a b", the message shows "a".
    const std::string why = std::string(name) + ": takes no arguments (given: " + argv[1] + ")\n";
    return RefuseCommandLine(why.c_str(), usage.c_str());
}

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

std::string Shown(const std::string& value, std::size_t most)
{
    std::string line;
    for (const char c : value.substr(0, most)) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so UTF-8 stays whole. ESC (0x1b) becomes the four
        // characters "\x1b", which fit in escape[5] with the NUL.
        if (byte >= 0x20 && byte != 0x7f) {
            line += c;
            continue;
        }
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", byte);
        line += escape;
    }
    return line;
}

std::string NobodyToAnswer(const char* window, const char* program)
{
    const std::string head = std::string("No one can answer ") + window + " here: ";
    const char* script = std::getenv("XN_UI_SCRIPT");
    // An empty XN_UI_SCRIPT counts as unset.
    if (script && *script)
        return head + "the script of answers that XN_UI_SCRIPT names (" + script +
               ") holds no answer for it that can be used (the README shows its lines).";
    return head + "give " + program + " a display (DISPLAY) for a person to answer it, or a " +
           "script of answers named by XN_UI_SCRIPT (the README shows its lines).";
}
