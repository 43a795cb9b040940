#include "HostAddress.h"

#include "CTrace.h"

#include <cstring>
#include <new>

HostAddress::HostAddress() : count(0), bytes(nullptr)
{
    CTrace trace("HostAddress::HostAddress()", "SK03");
}

HostAddress::HostAddress(const HostAddress& other) : count(0), bytes(nullptr)
{
    CTrace trace("HostAddress::HostAddress(const HostAddress&)", "SK03");
    set(other.bytes, other.count);
}

// Assignment copies the bytes too, so two addresses never free one block.
HostAddress& HostAddress::operator=(const HostAddress& other)
{
    if (this != &other)
        set(other.bytes, other.count);
    return *this;
}

HostAddress::~HostAddress()
{
    CTrace trace("HostAddress::~HostAddress()", "SK06");
    delete[] bytes;
}

void HostAddress::set(const char* from, int n)
{
    CTrace trace("void HostAddress::set(char*, int)", "SK04");
    // Copy first: the source may be our own block.
    char* copy = nullptr;
    if (n > 0 && from != nullptr) {
        copy = new (std::nothrow) char[n];
        if (copy != nullptr)
            std::memcpy(copy, from, n);
    }
    delete[] bytes;
    bytes = copy;
    count = copy != nullptr ? n : 0;
}
