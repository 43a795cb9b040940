// Drag sources: clipboard formats registered by name, shareable global memory blocks, and a
// data source that offers blocks in formats and starts a drag. Offscreen nobody can drop: the
// drag is logged ("drag <format name> <effects> <bytes as text>") and remembered
// (UiLastDrag), and ends with no effect. The text logged stops at the first zero byte.
#pragma once

#include "DeskTypes.h"

#include <cstddef>
#include <map>
#include <string>

using HGLOBAL = void*;
using DROPEFFECT = DWORD;

#define GMEM_MOVEABLE 0x2u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE GMEM_SHARE
#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u

// The same number for the same name (compared without regard to case) for the whole process,
// from 0xC000 up; 0 for an empty name.
UINT RegisterClipboardFormat(const char* name);
// The name a format was registered under; empty when it was not.
std::string UiClipboardFormatName(UINT format);

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block); // null on success
// Blocks allocated and not yet freed, for leak checks.
int UiLiveGlobalBlocks();

class COleDataSource
{
public:
    COleDataSource() = default;
    ~COleDataSource(); // frees the blocks it owns
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // Takes ownership of block, offered in format.
    void CacheGlobalData(UINT format, HGLOBAL block);
    // Starts a drag with the allowed effects; the effect the drop chose.
    DROPEFFECT DoDragDrop(DWORD effects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);

private:
    std::map<UINT, HGLOBAL> m_blocks;
};

struct UiDrag {
    std::string format;
    DWORD effects = 0;
    std::string bytes;
};
// The last drag started in this process (format empty when none).
UiDrag UiLastDrag();
