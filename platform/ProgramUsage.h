// What every installed program answers on its command line before it starts anything: "--help"
// (or "-h") alone prints what the program does and its usage on standard output, exit 0; a
// command line it cannot run with prints why and the usage on standard error, exit 2.
#pragma once

#include <cstddef>
#include <string>

// Whether the arguments are "--help" or "-h" alone.
bool HelpAsked(int argc, char* const* argv);

// Writes about and usage (each ending with its line feed) to standard output; the program's exit
// code: 0, or as endProgram says when the help could not be written.
int ShowHelp(const char* about, const char* usage);

// Writes why (a line, or nothing when null) and usage to standard error; 2, the exit code.
int RefuseCommandLine(const char* why, const char* usage);

// The command line of a program that takes no arguments (usage "usage: NAME", NAME the program's
// name): -1 when it has none, so the program goes on; else the exit code after its help or its
// refusal.
int CheckNoArguments(int argc, char* const* argv, const char* about);

// A name as a message shows it: in double quotes, so that an empty name or one with blanks
// reads as what it is.
std::string Quoted(const std::string& name);

// A value of the environment or of a file as one line of a message shows it: its first `most`
// bytes, each control character written out as an escape ("\x1b"), so that nothing of it acts
// on the terminal or breaks the line.
std::string Shown(const std::string& value, std::size_t most = 80);

// What would answer a window of program that nobody could answer (WINDOW as "the monitor's
// window"): a display or a script of answers; when a script is named (XN_UI_SCRIPT), that it
// holds no answer for the window that can be used.
std::string NobodyToAnswer(const char* window, const char* program);
