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

struct DialogResource {
    unsigned id;
    const char* text;
};

template <std::size_t N>
const void* findDialogResource(const DialogResource (&table)[N], unsigned id, unsigned* size)
{
    for (const DialogResource& row : table) {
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

// Defines the entry point over a dialog template table and string tables.
#define XN_DIALOG_AND_STRING_TABLES_ENTRY(dialogs, ...)                                            \
    extern "C" const void* XnResource(unsigned kind, unsigned id, unsigned* size)                  \
    {                                                                                              \
        if (kind == RT_DIALOG)                                                                     \
            return findDialogResource(dialogs, id, size);                                          \
        return findStringResourceIn(kind, id, size, __VA_ARGS__);                                  \
    }
