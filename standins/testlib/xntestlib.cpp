#include "StringTable.h"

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
