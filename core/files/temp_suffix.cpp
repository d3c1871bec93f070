#include "core/files/files.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace velmora
{

std::string temp_suffix()
{
    // One generator per thread, seeded on the thread's first call, so threads never share
    // state; exclusive creation of the temporary file covers the rare collision.
    thread_local std::mt19937_64 generator { std::random_device {}() };
    const auto low = static_cast<std::uint32_t> (generator());
    char digits[9];
    std::snprintf (digits, sizeof digits, "%08x", static_cast<unsigned> (low));
    return digits;
}

} // namespace velmora
