// The string table behind a stand-in resource library's entry point (see XN_RESOURCE_ENTRY in
// the platform's Library.h): one row per string, looked up by number.
#pragma once

#include "Library.h"

#include <cstddef>
#include <cstring>

struct StringResource {
    unsigned id;
    const char* text;
};

inline const void* findStringResource(const StringResource* table, std::size_t count,
                                      unsigned kind, unsigned id, unsigned* size)
{
    if (kind != RT_STRING)
        return nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].id == id) {
            if (size)
                *size = static_cast<unsigned>(std::strlen(table[i].text));
            return table[i].text;
        }
    }
    return nullptr;
}

template <std::size_t N>
const void* findStringResource(const StringResource (&table)[N], unsigned kind, unsigned id,
                               unsigned* size)
{
    return findStringResource(table, N, kind, id, size);
}

// Defines the library's resource entry point over its string table.
#define XN_STRING_TABLE_ENTRY(table)                                                               \
    extern "C" const void* XnResource(unsigned kind, unsigned id, unsigned* size)                  \
    {                                                                                              \
        return findStringResource(table, kind, id, size);                                          \
    }
