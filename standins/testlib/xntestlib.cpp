#include "StringTable.h"

#include <string>

namespace
{

const std::string longText(3000, 'x');

const StringResource strings[] = {
    {1, longText.c_str()},
    {2, "short text"},
};

} // namespace

XN_STRING_TABLE_ENTRY(strings)

extern "C" int xnTestAnswer()
{
    return 42;
}
