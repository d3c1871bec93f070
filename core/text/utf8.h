#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora
{

/** True when the bytes are well-formed UTF-8: no overlong forms, no surrogates
    (U+D800..U+DFFF), nothing above U+10FFFF, no sequence cut short. Empty input is valid. */
[[nodiscard]] bool is_valid_utf8 (std::string_view bytes) noexcept;

/** The number of bytes that are not continuation bytes (10xxxxxx): the code point
    count for valid UTF-8. */
[[nodiscard]] std::uint64_t utf8_length (std::string_view bytes) noexcept;

/** The longest start of the text that holds at most max_bytes bytes and ends between two
    code points, so a cut of well-formed UTF-8 stays well-formed. Views into bytes. */
[[nodiscard]] std::string_view utf8_prefix (std::string_view bytes, std::size_t max_bytes) noexcept;

/** The bytes as well-formed UTF-8: valid sequences are kept, and each maximal invalid
    subpart (a stray byte, or the start of a sequence cut short or gone wrong) becomes one
    U+FFFD, as Unicode recommends. A file name on Linux is bytes in no promised encoding;
    this makes one fit to show. "Caf\xE9.wav" gives "Caf\xEF\xBF\xBD.wav". */
[[nodiscard]] std::string make_valid_utf8 (std::string_view bytes);

} // namespace velmora
