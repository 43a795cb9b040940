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

template <std::size_t N>
const void* findStringResource(const StringResource (&table)[N], unsigned kind, unsigned id,
                               unsigned* size)
{
    if (kind != RT_STRING)
        return nullptr;
    for (const StringResource& row : table) {
        if (row.id == id) {
            if (size)
                *size = static_cast<unsigned>(std::strlen(row.text));
            return row.text;
        }
    }
    return nullptr;
}

// Looks id up in each table in turn.
template <typename... Tables>
const void* findStringResourceIn(unsigned kind, unsigned id, unsigned* size,
                                 const Tables&... tables)
{
    const void* found = nullptr;
    ((found = found ? found : findStringResource(tables, kind, id, size)), ...);
    return found;
}

// Defines the library's resource entry point over its string tables.
#define XN_STRING_TABLE_ENTRY(...)                                                                 \
    extern "C" const void* XnResource(unsigned kind, unsigned id, unsigned* size)                  \
    {                                                                                              \
        return findStringResourceIn(kind, id, size, __VA_ARGS__);                                  \
    }
