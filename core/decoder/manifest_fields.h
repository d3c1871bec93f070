#pragma once

// Reading single fields of an analysis manifest, with the decoder's messages for a damaged one.

#include "core/json/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora
{

/** Throws the DecodeError (code "E_IO") "The manifest of the analysis has no <kind> '<key>'.",
    where kind is "whole number", "number" or "text". */
[[noreturn]] void manifest_missing (std::string_view key, std::string_view kind);

/** The member as a whole number: a whole number as it stands, or a number with a fraction that
    equals its own floor and lies in [-2^63, 2^63) (44100.0 reads as 44100).
    @throws DecodeError through manifest_missing for anything else or a missing key. */
[[nodiscard]] std::int64_t manifest_whole_number (const Json& manifest, std::string_view key);

/** The member's text, or nothing when it is null.
    @throws DecodeError through manifest_missing for any other kind or a missing key. */
[[nodiscard]] std::optional<std::string> manifest_text_or_null (const Json& manifest, std::string_view key);

} // namespace velmora
