/*
 * Makes a string of a raw character buffer with a bounded search, so a missing zero byte is no
 * overrun.
 */
#include "app/reaper/ApiTable.h"

#include <cstring>

namespace velmora::reaper
{

std::string buffer_text (const char* buffer, std::size_t size)
{
    if (buffer == nullptr)
        return {};
    const auto* zero = static_cast<const char*> (std::memchr (buffer, 0, size));
    // With no zero found, all size bytes are text: 4 bytes "abcd" give "abcd".
    return std::string (buffer, zero != nullptr ? static_cast<std::size_t> (zero - buffer) : size);
}

} // namespace velmora::reaper
