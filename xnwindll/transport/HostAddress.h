#pragma once

#include <memory>

// The raw bytes of one host address (4 for IPv4); empty when it holds none.
class HostAddress
{
public:
    HostAddress();
    HostAddress(const HostAddress& other);
    HostAddress& operator=(const HostAddress& other);
    ~HostAddress();

    // Replaces the held bytes with a copy of n bytes; on allocation failure the address is empty.
    void set(const char* bytes, int n);
    char* ptr() const { return bytes.get(); }
    int length() const { return count; }

private:
    int count;
    std::unique_ptr<char[]> bytes;
};
