#pragma once

// The song's waveform prepared for drawing at any zoom: a pyramid of levels, each holding the
// lowest and highest mono value of every column of a fixed number of frames, as signed bytes
// (127 stands for full scale). Built once from the decoded audio, it outlives the audio.

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

struct WaveformLevel
{
    std::uint64_t frames_per_column = 0; ///< 16 at the finest level, 4 times the previous at each further one
    std::vector<std::int8_t> mins;       ///< one a column, -127 to 127
    std::vector<std::int8_t> maxs;       ///< as many as mins
};

class WaveformMips
{
public:
    /** Frames per column of the finest level, and the growth from one level to the next. */
    static constexpr std::uint64_t finest_frames_per_column = 16;
    static constexpr std::uint64_t level_factor = 4;
    /** Levels are added until the last has at most this many columns. */
    static constexpr std::size_t most_columns = 512;

    /** Builds the pyramid from interleaved samples (every channel of frame 0, then frame 1 ...).
        With no channels or a sample rate of 0 it holds no frames and no levels; a trailing
        partial frame is dropped. */
    WaveformMips (std::span<const float> samples, std::uint32_t channels, std::uint32_t sample_rate);

    /** Fills mins and maxs (count entries each) with the lowest and highest value of each of
        count equal slices of [t0, t0 + span) seconds. A slice without audio is left as 1 and -1
        (minimum above maximum), as is every slice when span is not above 0 or t0 or span is
        not finite. */
    void column_range (double t0, double span, int count, std::span<std::int8_t> mins,
                       std::span<std::int8_t> maxs) const;

    std::uint32_t sample_rate = 0;
    std::uint64_t frames = 0;          ///< frames of the source audio
    std::vector<WaveformLevel> levels; ///< finest first; empty without frames
};

} // namespace velmora
