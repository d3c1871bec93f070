#pragma once

// Test support for the record readers: binary texts, documents parsed as the file reader
// parses them, and changing one member of a record's object by its dotted path.

#include "core/codec/binary_field.h"
#include "core/json/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace beatmap_test
{

/** The binary text the writer makes for these bytes. */
std::string binary_text (const std::vector<std::uint8_t>& bytes);

/** A field holding the bytes and no kept text, as the program makes one. */
velmora::BinaryField binary_field (const std::vector<std::uint8_t>& bytes);

/** A JSON text parsed with the document's nesting limit. */
velmora::Json parse (std::string_view text);

/** A copy of value whose member at path ("onset.low", keys joined by '.') is set to the parsed
    replacement, or removed when replacement is empty. The objects on the way must exist. */
velmora::Json with_member (velmora::Json value, std::string_view path, std::optional<std::string_view> replacement);

/** The text "\ud83d" as the JSON reader stores it: bytes that are not UTF-8. */
std::string lone_surrogate();

} // namespace beatmap_test
