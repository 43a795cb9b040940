/*
 * Resolves host names for any thread under the process-wide host-name mutex, consulting the static
 * record list first. On a miss it looks the name up forward, then reverse-resolves the first
 * address to obtain the canonical entry, and falls back to the forward entry when either step
 * fails. A successful result is added to the list under the name exactly as asked; failures leave
 * the list unchanged.
 */
#include "HostNameCache.h"

#include "CTrace.h"
#include "MutexLock.h"
#include "SimpleListIterator.h"
#include "WinSock.h"

namespace
{

// Only the first four address bytes are kept, matching HostEntry's IPv4 field.
void copyEntry(const WSAHostEntry& from, HostEntry& to)
{
    to.name = from.name.c_str();
    to.length = from.addressLength;
    for (int i = 0; i < 4; ++i)
        to.address[i] = from.address[i];
}

} // namespace

SimpleList<HostNameCache::Record>& HostNameCache::records()
{
    // Built on first use, destroyed at process exit.
    static SimpleList<Record> list;
    return list;
}

const HostEntry* HostNameCache::find(const char* name)
{
    SimpleListIterator next(records());
    while (Record* record = static_cast<Record*>(next.next())) {
        // A linear search returns the first record whose key matches exactly.
        if (record->key == name)
            return &record->entry;
    }
    return nullptr;
}

int HostNameCache::add(const char* name, const HostEntry& entry)
{
    Record record;
    record.key = name;
    record.entry = entry;
    return records().insert(record);
}

int gethostbyname_R(const char* name, HostEntry& entry)
{
    CTrace trace("int gethostbyname_R(const char*, HostEntry&)", "SK02");
    trace.entry();
    if (name == nullptr)
        return -1;
    MutexLock& lock = MutexLock::hostNameLock();
    // The lock is held across the name-service calls, so concurrent callers wait; every path after
    // this point reaches the release.
    lock.wait();
    int rc = 0;
    if (const HostEntry* cached = HostNameCache::find(name)) {
        trace.comment("host found in HostNameCache");
        entry = *cached;
    } else {
        // The canonical entry comes from the reverse look-up of the first address; when either
        // step fails the forward entry serves.
        WSAHostEntry found;
        bool have = false;
        if (winsock::gethostbyname(name, found) == 0) {
            WSAHostEntry canonical;
            if (winsock::gethostbyaddr(reinterpret_cast<const char*>(found.address), 4, AF_INET,
                                       canonical) == 0) {
                found = canonical;
                have = true;
            }
        } else {
            trace.writeError("gethostbyname() failed in gethostbyname_R(), name=", name);
        }
        if (!have) {
            trace.writeError("gethostbyname() or gethostbyaddr() failed");
            // After a failed forward look-up this tries it once more; after a failed reverse
            // look-up it refills found with the forward entry.
            have = winsock::gethostbyname(name, found) == 0;
        }
        if (have) {
            copyEntry(found, entry);
            HostNameCache::add(name, entry);
        } else {
            rc = -1;
        }
    }
    lock.release();
    return rc;
}

void freehostbyname_R(HostEntry& entry)
{
    CTrace trace("void freehostbyname_R(HostEntry&)", "SK01");
    // Resets to the default entry: an empty name, length 0 and a zero address.
    entry = HostEntry();
}
