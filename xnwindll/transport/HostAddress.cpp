#include "HostAddress.h"

#include "CTrace.h"

#include <cstring>
#include <new>

HostAddress::HostAddress() : count(0)
{
    CTrace trace("HostAddress::HostAddress()", "SK03");
}

HostAddress::HostAddress(const HostAddress& other) : count(0)
{
    CTrace trace("HostAddress::HostAddress(const HostAddress&)", "SK03");
    set(other.bytes.get(), other.count);
}

// Assignment copies the bytes too, so two addresses never free one block.
HostAddress& HostAddress::operator=(const HostAddress& other)
{
    if (this != &other)
        set(other.bytes.get(), other.count);
    return *this;
}

HostAddress::~HostAddress()
{
    CTrace trace("HostAddress::~HostAddress()", "SK06");
}

void HostAddress::set(const char* from, int n)
{
    CTrace trace("void HostAddress::set(char*, int)", "SK04");
    // Copy first: the source may be our own block.
    std::unique_ptr<char[]> copy;
    if (n > 0 && from != nullptr) {
        copy.reset(new (std::nothrow) char[n]);
        if (copy != nullptr)
            std::memcpy(copy.get(), from, n);
    }
    bytes = std::move(copy);
    count = bytes != nullptr ? n : 0;
}
