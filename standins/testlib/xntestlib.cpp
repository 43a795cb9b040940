#include "StringTable.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

const std::string longText(3000, 'x');

const StringResource strings[] = {
    {1, longText.c_str()},
    {2, "short text"},
    // Client message texts with awkward inserts, for tests that load this in place of the
    // resource library.
    {209, "ends with a percent %"},
    {210, "no insert here"},
    {211, "first %s then %s"},
    {208, "bad generic %s"},
};

} // namespace

XN_STRING_TABLE_ENTRY(strings)

extern "C" int xnTestAnswer()
{
    return 42;
}

// The loader's entry point: counts attaches and detaches in the file named by
// "XNTESTLIB_ENTRY_LOG" and refuses the attach while "XNTESTLIB_REFUSE" is set.
extern "C" BOOL XnDllEntry(HINSTANCE, DWORD reason, LPVOID)
{
    if (const char* log = std::getenv("XNTESTLIB_ENTRY_LOG")) {
        if (std::FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n", reason == DLL_PROCESS_ATTACH ? "attach" : "detach");
            std::fclose(f);
        }
    }
    return reason == DLL_PROCESS_ATTACH && std::getenv("XNTESTLIB_REFUSE") ? FALSE : TRUE;
}
