#pragma once

// Everything the audio thread plays of a song, gathered in one object that never changes
// once it is handed over.

#include "core/song/playback_audio.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora
{

/** Built on the message thread, then read only by the audio thread. */
struct ClickSchedule
{
    std::shared_ptr<const PlaybackAudio> audio; ///< empty in the plug-in or without decoded audio
    std::vector<double> beat_times;             ///< seconds, ascending
    std::vector<std::uint8_t> accent_flags;     ///< one per beat time; non-zero: the accent sound
    std::vector<double> hit_times;              ///< seconds, ascending
    std::vector<double> marker_times;           ///< seconds, ascending
    double length = 0.0;                        ///< seconds; where the player stops
};

} // namespace velmora
