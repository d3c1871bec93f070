#pragma once

// Strict base64 (A-Z, a-z, 0-9, '+', '/', pad '='), as the binary fields of a document use it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** The bytes that a base64 text stands for. Nothing but the alphabet and '=' is allowed (no
    blanks or line breaks); '=' at the first or second place of a group only marks that padding
    has begun, and a complete padded group must end the text.
    @throws std::runtime_error with one of the fixed texts "string argument should contain only
    ASCII characters", "Leading padding not allowed", "Only base64 data is allowed",
    "Discontinuous padding not allowed", "Excess data after padding", "Invalid base64-encoded
    string: number of data characters (N) cannot be 1 more than a multiple of 4" or
    "Incorrect padding". */
[[nodiscard]] std::vector<std::uint8_t> base64_decode (std::string_view text);

/** The base64 text of bytes: four characters per three bytes, the last group padded with '='
    to four, no line breaks; no bytes give the empty text. */
[[nodiscard]] std::string base64_encode (std::span<const std::uint8_t> bytes);

} // namespace velmora
