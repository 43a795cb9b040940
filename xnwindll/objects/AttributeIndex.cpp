#include "AttributeIndex.h"

#include "AttributeString.h"
#include "SimpleStorageBase.h"

namespace
{

const AttributeString* elementOf(const SimpleStorageBase& store, int n)
{
    void* item = nullptr;
    if (store.getNthElem(n, item) != 0)
        return nullptr;
    return static_cast<const AttributeString*>(item);
}

} // namespace

std::uint32_t AttributeIndex::hashOf(const Str& name)
{
    // FNV-1a over the name's bytes.
    std::uint32_t h = 2166136261u;
    const char* p = name.ptr();
    for (int i = 0; i < name.numBytes(); ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 16777619u;
    }
    return h;
}

void AttributeIndex::clear()
{
    std::vector<Slot>().swap(slots);
    used = 0;
}

bool AttributeIndex::build(const SimpleStorageBase& store)
{
    clear();
    const int count = store.getNumElems();
    std::size_t size = 16;
    while (size < static_cast<std::size_t>(count) * 2 + 2)
        size *= 2;
    slots.assign(size, Slot{0, 0});
    for (int i = 1; i <= count; ++i) {
        const AttributeString* a = elementOf(store, i);
        if (!a) {
            clear();
            return false;
        }
        const std::uint32_t hash = hashOf(a->getName());
        if (find(store, a->getName(), hash) != 0) {
            clear();
            return false;
        }
        place(Slot{hash, i});
        ++used;
    }
    return true;
}

int AttributeIndex::find(const SimpleStorageBase& store, const Str& name, std::uint32_t hash) const
{
    const std::size_t mask = slots.size() - 1;
    for (std::size_t k = hash & mask;; k = (k + 1) & mask) {
        const Slot& slot = slots[k];
        if (slot.position == 0)
            return 0;
        if (slot.hash == hash) {
            const AttributeString* a = elementOf(store, slot.position);
            if (a && a->getName() == name)
                return slot.position;
        }
    }
}

void AttributeIndex::place(Slot slot)
{
    const std::size_t mask = slots.size() - 1;
    std::size_t k = slot.hash & mask;
    while (slots[k].position != 0)
        k = (k + 1) & mask;
    slots[k] = slot;
}

void AttributeIndex::grow()
{
    std::vector<Slot> old(slots.size() * 2, Slot{0, 0});
    old.swap(slots);
    for (const Slot& slot : old)
        if (slot.position != 0)
            place(slot);
}

void AttributeIndex::add(int position, std::uint32_t hash)
{
    // At most half full, so that every probe ends soon at an empty slot.
    if (static_cast<std::size_t>(used + 1) * 2 > slots.size())
        grow();
    place(Slot{hash, position});
    ++used;
}

void AttributeIndex::remove(int position, std::uint32_t hash)
{
    const std::size_t mask = slots.size() - 1;
    std::size_t k = hash & mask;
    while (slots[k].position != position) {
        if (slots[k].position == 0) {
            clear(); // not where it should be: lookups go back to scanning
            return;
        }
        k = (k + 1) & mask;
    }
    // Backward-shift deletion: every slot of the run behind the hole that may move into it
    // does, so that no probe stops early at the hole.
    std::size_t hole = k;
    for (std::size_t j = (hole + 1) & mask; slots[j].position != 0; j = (j + 1) & mask) {
        const std::size_t home = slots[j].hash & mask;
        // The slot may fill the hole when its home does not lie cyclically in (hole, j].
        const bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!stays) {
            slots[hole] = slots[j];
            hole = j;
        }
    }
    slots[hole] = Slot{0, 0};
    --used;
    for (Slot& slot : slots)
        if (slot.position > position)
            --slot.position;
}
