/*
 * Provides clipboard formats registered by name, global memory blocks held on the heap, and the
 * drag source that offers those blocks. One mutex guards the format names, the count of live
 * blocks and the record of the last drag. GlobalLock hands out the block's byte buffer directly
 * and GlobalUnlock only checks for null, so a locked pointer stays valid until GlobalFree.
 * COleDataSource owns the blocks cached in it. DoDragDrop turns each block into a Qt MIME entry
 * named after its format, records and logs the first one, and then runs a real QDrag unless the UI
 * is offscreen.
 */
#include "COleDataSource.h"

#include "DeskInternal.h"
#include "UiThread.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{

struct Block {
    std::vector<char> bytes;
};

std::mutex lock;
// Numbers follow positions: 0xC000 is formats[0], 0xC001 is formats[1]; names are never removed,
// so numbers stay fixed.
std::vector<std::string> formats; // index + 0xC000 is the format
int liveBlocks = 0;
UiDrag lastDrag;

std::string lowered(std::string text)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The MIME type under which a format travels in Qt's drags.
QString mimeOf(const std::string& name)
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(toQ(name));
}

} // namespace

UINT RegisterClipboardFormat(const char* name)
{
    if (!name || !*name)
        return 0;
    std::lock_guard<std::mutex> hold(lock);
    const std::string key = lowered(name);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // Example: "MyFmt" registered first gets 0xC000; a later "myfmt" finds it and also gets
        // 0xC000, and the stored name keeps the first spelling.
        if (lowered(formats[i]) == key)
            return static_cast<UINT>(0xC000 + i);
    }
    formats.push_back(name);
    return static_cast<UINT>(0xC000 + formats.size() - 1);
}

std::string UiClipboardFormatName(UINT format)
{
    std::lock_guard<std::mutex> hold(lock);
    // The unsigned subtraction happens only after the check that format is at least 0xC000, so it
    // cannot wrap.
    if (format < 0xC000 || format - 0xC000 >= formats.size())
        return "";
    return formats[format - 0xC000];
}

HGLOBAL GlobalAlloc(UINT, std::size_t bytes)
{
    auto* block = new Block;
    // The flags are ignored; the block starts zero-filled.
    block->bytes.assign(bytes, '\0');
    std::lock_guard<std::mutex> hold(lock);
    ++liveBlocks;
    return block;
}

void* GlobalLock(HGLOBAL block)
{
    return block ? static_cast<Block*>(block)->bytes.data() : nullptr;
}

BOOL GlobalUnlock(HGLOBAL block)
{
    return block ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL block)
{
    return block ? static_cast<Block*>(block)->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    if (!block)
        return nullptr;
    // The delete happens outside the lock; only the count is changed under it.
    delete static_cast<Block*>(block);
    std::lock_guard<std::mutex> hold(lock);
    --liveBlocks;
    return nullptr;
}

int UiLiveGlobalBlocks()
{
    std::lock_guard<std::mutex> hold(lock);
    return liveBlocks;
}

COleDataSource::~COleDataSource()
{
    for (auto& [format, block] : m_blocks)
        GlobalFree(block);
}

void COleDataSource::CacheGlobalData(UINT format, HGLOBAL block)
{
    auto found = m_blocks.find(format);
    // A second block cached for the same format replaces the first and frees it.
    if (found != m_blocks.end())
        GlobalFree(found->second);
    m_blocks[format] = block;
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD effects)
{
    return UiCall([&]() -> DROPEFFECT {
        auto* data = new QMimeData;
        UiDrag drag;
        drag.effects = effects;
        // The map runs in ascending format number, so the lowest format is the one recorded and
        // logged.
        for (auto& [format, block] : m_blocks) {
            const std::string name = UiClipboardFormatName(format);
            // Every cached block is expected to come from GlobalAlloc, since it is read as a
            // Block.
            const auto& bytes = static_cast<Block*>(block)->bytes;
            data->setData(mimeOf(name), QByteArray(bytes.data(), static_cast<int>(bytes.size())));
            if (drag.format.empty()) {
                drag.format = name;
                drag.bytes.assign(bytes.begin(), bytes.end());
            }
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            lastDrag = drag;
        }
        // Effects print as a decimal number: copy and move together log as 3.
        UiLog("drag " + drag.format + " " + std::to_string(effects) + " " +
              UiQuote(std::string(drag.bytes.c_str())) + " " + std::to_string(drag.bytes.size()) +
              " bytes");
        // Offscreen, the MIME data is freed here because no QDrag ever takes it.
        if (UiIsOffscreen()) {
            delete data;
            return DROPEFFECT_NONE;
        }
        QDrag qdrag(QApplication::activeWindow());
        qdrag.setMimeData(data);
        Qt::DropActions actions;
        if (effects & DROPEFFECT_COPY)
            actions |= Qt::CopyAction;
        if (effects & DROPEFFECT_MOVE)
            actions |= Qt::MoveAction;
        if (effects & DROPEFFECT_LINK)
            actions |= Qt::LinkAction;
        // Any result other than copy, move or link, such as an ignored drop, gives no effect.
        switch (qdrag.exec(actions)) {
        case Qt::CopyAction:
            return DROPEFFECT_COPY;
        case Qt::MoveAction:
            return DROPEFFECT_MOVE;
        case Qt::LinkAction:
            return DROPEFFECT_LINK;
        default:
            return DROPEFFECT_NONE;
        }
    });
}

UiDrag UiLastDrag()
{
    std::lock_guard<std::mutex> hold(lock);
    return lastDrag;
}
