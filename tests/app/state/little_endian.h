#pragma once

// Test support: little-endian words appended to hand-made state bytes.

#include <cstdint>
#include <vector>

namespace velmora::test
{

inline void put_word (std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
}

} // namespace velmora::test
