// Many short texts kept in one string, each handed out as a span of it: one allocation for all
// of them, and a span stays good however the string grows. Spans count in 32 bits, so a pool
// holds less than 4 GiB (a registry store, which it serves, holds at most 16 MiB).
#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>

class TextPool
{
public:
    struct Span {
        uint32_t at = 0;
        uint32_t size = 0;
    };

    // Makes room for texts of `bytes` in all, so that keeping them copies nothing again.
    void reserve(size_t bytes) { text.reserve(bytes); }

    Span keep(std::string_view bytes)
    {
        assert(text.size() + bytes.size() <= UINT32_MAX && "a text pool holds less than 4 GiB");
        const Span span{.at = static_cast<uint32_t>(text.size()),
                        .size = static_cast<uint32_t>(bytes.size())};
        text.append(bytes);
        return span;
    }

    std::string_view view(Span span) const
    {
        return std::string_view(text).substr(span.at, span.size);
    }

    // Gives back the room reserved beyond what was kept.
    void shrink() { text.shrink_to_fit(); }

private:
    std::string text;
};
