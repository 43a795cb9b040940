// The tables behind a stand-in resource library's entry point (see XN_RESOURCE_ENTRY in the
// platform's Library.h): one row per string or dialog template, looked up by number. A dialog
// template is the desktop layer's template text (platform/desktop/DialogTemplate.h).
#pragma once

#include "Library.h"

#include <cstddef>
#include <cstring>

struct StringResource {
    unsigned id;
    const char* text;
};

struct DialogResource {
    unsigned id;
    const char* text;
};

template <class Row, std::size_t N>
const void* findResource(const Row (&table)[N], unsigned id, unsigned* size)
{
    for (const Row& row : table) {
        if (row.id == id) {
            if (size)
                *size = static_cast<unsigned>(std::strlen(row.text));
            return row.text;
        }
    }
    return nullptr;
}

// Defines the library's resource entry point over its string table.
#define XN_STRING_TABLE_ENTRY(table)                                                               \
    extern "C" const void* XnResource(unsigned kind, unsigned id, unsigned* size)                  \
    {                                                                                              \
        return kind == RT_STRING ? findResource(table, id, size) : nullptr;                        \
    }

// Defines the entry point over a string table and a dialog template table.
#define XN_RESOURCE_TABLES_ENTRY(strings, dialogs)                                                 \
    extern "C" const void* XnResource(unsigned kind, unsigned id, unsigned* size)                  \
    {                                                                                              \
        if (kind == RT_STRING)                                                                     \
            return findResource(strings, id, size);                                                \
        if (kind == RT_DIALOG)                                                                     \
            return findResource(dialogs, id, size);                                                \
        return nullptr;                                                                            \
    }
