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
    {300, "A box known by its number."},
};

// Templates for the desktop layer's tests: one of every control kind, and two sheet pages.
const DialogResource dialogs[] = {
    {100, R"tpl(caption "Layer test"
size 200 120
static  -1   5  5  60 10 "Name:"
edit   101  70  5 100 12 "" limit=5
medit  102   5 20 190 30 "" limit=10
check  103   5 55  90 10 "Flag"
combo  104   5 70  80 60 "" items="alpha|beta|gamma"
list   105 100 55  95 40 "" columns="Name:40|Value:40" options="single editlabels"
button 106   5 100 40 14 "Act"
button   1 110 100 40 14 "OK" default
button   2 155 100 40 14 "Cancel"
)tpl"},
    {110, R"tpl(caption "First"
size 150 60
edit   111   5  5 100 12 "" limit=20
)tpl"},
    {120, R"tpl(caption "Second"
size 150 60
check  121   5  5 100 10 "Second flag"
)tpl"},
    {130, R"tpl(caption "Broken"
size 150 60
slider 131   5  5 100 10 ""
)tpl"},
    {140, R"tpl(caption "Help test"
size 150 60
edit   141   5  5 100 12 ""
list   142   5 20 100 20 "" columns="Name:40"
button   1   5 42 40 14 "OK" default
button   2  50 42 40 14 "Cancel"
button   9  95 42 40 14 "Help"
)tpl"},
};

} // namespace

XN_DIALOG_AND_STRING_TABLES_ENTRY(dialogs, strings)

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
