#pragma once

#include "SimpleList.h"
#include "Str.h"

// One resolved host: its official name and its first IPv4 address.
struct HostEntry {
    Str name;
    int length = 0;
    unsigned char address[4] = {0, 0, 0, 0};
};

// Resolves a name through the process-wide cache: a name is asked of the name service once
// and kept for the life of the process; failures are not kept. 0, or -1 when it cannot be
// resolved. Any thread may call it; look-ups run one after another.
int gethostbyname_R(const char* name, HostEntry& entry);
// Empties an entry filled by gethostbyname_R.
void freehostbyname_R(HostEntry& entry);

// The process-wide list of resolved names behind gethostbyname_R, which alone reads and extends
// it, under the host-name mutex.
class HostNameCache
{
public:
    struct Record {
        Str key;
        HostEntry entry;
    };

private:
    friend int gethostbyname_R(const char* name, HostEntry& entry);

    // The entry cached under exactly this name, or null.
    static const HostEntry* find(const char* name);
    static int add(const char* name, const HostEntry& entry);
    static SimpleList<Record>& records();
};
