#pragma once

// The JSON form of the editing commands, read by the text command interface: an object whose
// "cmd" word names the kind and whose other keys are the kind's fields (a form's keys stand
// flat beside them). Keys a kind does not read are ignored.

#include "core/editing/command.h"
#include "core/enums/name_lists.h"
#include "core/json/json.h"

#include <cstddef>
#include <string_view>

namespace velmora
{

/** Reads a command. Keys are read in a fixed order per kind and the first bad one ends
    reading; nothing is applied.
    @throws SchemaError with one sentence: "A command is a JSON object.",
    "The command has no 'id'.", "'id' of the command is not a whole number.",
    "'x' is not a command this version knows.", "'near' of the command is 'far'; it must be
    one of skip, add." and the like, or a sentence of the structure reader. A RenameMarkers
    whose numbering would pass the largest 64-bit id ("first" + ids - 1), and a DetectSections
    whose "firstId" leaves no id for each detected section, are refused as too large. */
[[nodiscard]] Command command_from_json (const Json& command);

/** Reads a choice key of a command object: absent, null or the empty text gives 0 (the first
    word); otherwise the place of the text among words, compared exactly.
    @throws SchemaError "'<key>' of the command is not text." or
    "'<key>' of the command is '<text>'; it must be one of <words>." */
[[nodiscard]] std::size_t read_choice (const Json& command, std::string_view key, NameList words);

} // namespace velmora
