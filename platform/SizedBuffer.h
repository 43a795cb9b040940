// The caller's side of the Windows calls that fill a buffer of the caller's (EnumPorts,
// GetJob ...): a call into a buffer too small fails with ERROR_INSUFFICIENT_BUFFER and says the
// bytes it needs. What such a call lists may grow between the call that sizes the buffer and
// the one that fills it (another process adds a port), so a careful caller asks again with
// the size needed now, a bounded number of times.
#pragma once

#include "LastError.h"
#include "WinTypes.h"

#include <cstddef>
#include <vector>

class SizedBuffer
{
public:
    // How often a buffer is sized before a list that keeps growing is given up.
    static constexpr int ATTEMPTS = 8;

    // call(bytes, size, &needed) is the Windows call; true when it filled this buffer. False
    // with the call's last error; ERROR_INSUFFICIENT_BUFFER when the list outgrew every size
    // it asked for.
    template <class Call> bool fill(Call call)
    {
        for (int attempt = 1;; ++attempt) {
            DWORD needed = 0;
            if (call(bytes(), size(), &needed))
                return true;
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size() ||
                attempt == ATTEMPTS)
                return false;
            storage.assign(needed / sizeof(std::max_align_t) + 1, std::max_align_t{});
        }
    }

    BYTE* bytes() { return reinterpret_cast<BYTE*>(storage.data()); }
    DWORD size() const { return static_cast<DWORD>(storage.size() * sizeof(std::max_align_t)); }

private:
    std::vector<std::max_align_t> storage;
};
