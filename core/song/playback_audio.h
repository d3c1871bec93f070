#pragma once

#include <cstdint>
#include <vector>

namespace velmora
{

/** A song decoded for playback and export, shared as a pointer to a constant object between
    the loaded song, the player, the waveform and the exports. */
struct PlaybackAudio
{
    std::uint32_t sampleRate = 0; ///< Hz
    std::uint32_t channels = 0;
    std::uint64_t frames = 0;     ///< frames per channel
    std::vector<float> samples;   ///< interleaved frame by frame: frames x channels values
};

} // namespace velmora
