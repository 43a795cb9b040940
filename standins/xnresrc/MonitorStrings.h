// The port monitor's messages, a table of their own beside the library's strings.
#pragma once

#include "StringTable.h"

#include <cstddef>

extern const StringResource monitorStrings[];
extern const std::size_t monitorStringCount;
