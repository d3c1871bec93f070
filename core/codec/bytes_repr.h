#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace velmora
{

/** The quoted display form of bytes used in gzip refusals: b, a quote, the bytes, the quote.
    The quote is ' unless the bytes hold ' and no ", then ". Inside, the quote and the backslash
    are escaped with a backslash, 09/0A/0D are \t, \n, \r, other bytes below 20 or above 7E are
    \x and two lower-case hexadecimal digits. So "PK" gives b'PK' and a zero byte b'\x00'. */
[[nodiscard]] std::string bytes_repr (std::span<const std::uint8_t> bytes);

} // namespace velmora
