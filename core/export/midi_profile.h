#pragma once

#include <cstdint>

namespace velmora
{

/** How the export box presents the MIDI tempo map and how the export describes it; the file's
    bytes are the same for both. */
enum class MidiProfile : std::int32_t
{
    reaper = 0,
    generic = 1,
};

} // namespace velmora
