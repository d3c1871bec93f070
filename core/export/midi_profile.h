#pragma once

// Which DAW the MIDI tempo map is meant for. It changes only how the export box presents the
// file and how the export describes it; the file's bytes are the same for both.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora
{

enum class MidiProfile : std::int32_t
{
    reaper = 0,
    generic = 1,
};

/** The texts of a profile. */
struct MidiProfileName
{
    std::string label; ///< "REAPER", "Other DAW (generic)"
    std::string key;   ///< the settings value: "reaper", "generic"
    std::string note;  ///< how to import the file, shown with the choice
};

/** The profile whose key or label equals the text exactly, or none. */
[[nodiscard]] std::optional<MidiProfile> parse_midi_profile (std::string_view text);

/** The label, key and import note of the profile. */
[[nodiscard]] MidiProfileName midi_profile_name (MidiProfile profile);

} // namespace velmora
