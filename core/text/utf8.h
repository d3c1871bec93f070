#pragma once

#include <cstdint>
#include <string_view>

namespace velmora
{

/** True when the bytes are well-formed UTF-8: no overlong forms, no surrogates
    (U+D800..U+DFFF), nothing above U+10FFFF, no sequence cut short. Empty input is valid. */
[[nodiscard]] bool is_valid_utf8 (std::string_view bytes) noexcept;

/** The number of bytes that are not continuation bytes (10xxxxxx): the code point
    count for valid UTF-8. */
[[nodiscard]] std::uint64_t utf8_length (std::string_view bytes) noexcept;

} // namespace velmora
