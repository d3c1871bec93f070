/*
 * Reduces audio to columns of minimum and maximum bytes and reads them back for a stretch of time.
 * The constructor scans the samples once for the finest level and derives each coarser one from
 * the level before it. A reading picks one level by the width of an output slice, then takes the
 * extremes of the columns that slice touches.
 */
#include "core/waveform/waveform_mips.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace velmora
{
namespace
{

WaveformLevel finest_level (std::span<const float> samples, std::uint32_t channels, std::uint64_t frames)
{
    WaveformLevel level;
    level.frames_per_column = WaveformMips::finest_frames_per_column;
    // Rounded up so that a last partial column is kept: 33 frames make 3 columns, the last of 1
    // frame.
    const std::uint64_t columns = (frames + level.frames_per_column - 1) / level.frames_per_column;
    level.mins.resize (columns);
    level.maxs.resize (columns);

    // Single precision throughout: the bytes are what the views draw, and the sum of a
    // frame's channels is scaled by 1/channels as the playback path does.
    const float scale = 1.0f / static_cast<float> (channels);
    for (std::uint64_t column = 0; column < columns; ++column)
    {
        const std::uint64_t first = column * level.frames_per_column;
        const std::uint64_t end = std::min (frames, first + level.frames_per_column);
        float low = 2.0f;
        float high = -2.0f;
        for (std::uint64_t frame = first; frame < end; ++frame)
        {
            float sum = 0.0f;
            const float* x = samples.data() + frame * channels;
            for (std::uint32_t c = 0; c < channels; ++c)
                sum += x[c];
            float value = sum * scale;
            // NaN loses every comparison, so a column of nothing else would keep low at 2 and high
            // at -2 and come out with its minimum above its maximum. As 0 it reads as silence.
            if (std::isnan (value))
                value = 0.0f;
            low = std::min (low, value);
            high = std::max (high, value);
        }
        low = std::clamp (low, -1.0f, 1.0f) * 127.0f;
        high = std::clamp (high, -1.0f, 1.0f) * 127.0f;
        // Rounding outwards keeps quiet sound visible: 0.001 gives 0.127 and so a maximum of 1.
        // The factor 127 keeps -128 out of the bytes.
        level.mins[column] = static_cast<std::int8_t> (std::floor (low));
        level.maxs[column] = static_cast<std::int8_t> (std::ceil (high));
    }
    return level;
}

WaveformLevel coarser_level (const WaveformLevel& finer)
{
    WaveformLevel level;
    level.frames_per_column = finer.frames_per_column * WaveformMips::level_factor;
    const std::size_t factor = WaveformMips::level_factor;
    const std::size_t columns = (finer.mins.size() + factor - 1) / factor;
    level.mins.resize (columns);
    level.maxs.resize (columns);
    for (std::size_t column = 0; column < columns; ++column)
    {
        const std::size_t first = column * factor;
        const std::size_t end = std::min (finer.mins.size(), first + factor);
        level.mins[column] = *std::min_element (finer.mins.begin() + static_cast<std::ptrdiff_t> (first),
                                                finer.mins.begin() + static_cast<std::ptrdiff_t> (end));
        level.maxs[column] = *std::max_element (finer.maxs.begin() + static_cast<std::ptrdiff_t> (first),
                                                finer.maxs.begin() + static_cast<std::ptrdiff_t> (end));
    }
    return level;
}

} // namespace

WaveformMips::WaveformMips (std::span<const float> samples, std::uint32_t channels, std::uint32_t rate)
    : sample_rate (rate)
{
    if (channels == 0 || rate == 0)
        return;
    frames = samples.size() / channels;
    if (frames == 0)
        return;

    levels.push_back (finest_level (samples, channels, frames));
    // 2049 columns lead to 513 and then to 129, where the loop stops.
    while (levels.back().mins.size() > most_columns)
        levels.push_back (coarser_level (levels.back()));
}

void WaveformMips::column_range (double t0, double span, int count, std::span<std::int8_t> mins,
                                 std::span<std::int8_t> maxs) const
{
    if (count <= 0)
        return;
    const auto columns_out = static_cast<std::size_t> (count);
    assert (mins.size() >= columns_out && maxs.size() >= columns_out);
    // Filled before the early return, so that a slice the code below skips already reads as no
    // audio.
    std::fill_n (mins.begin(), columns_out, std::int8_t { 1 });
    std::fill_n (maxs.begin(), columns_out, std::int8_t { -1 });
    if (levels.empty() || ! (span > 0.0) || ! std::isfinite (span) || ! std::isfinite (t0))
        return;

    const double frames_per_output = static_cast<double> (sample_rate) * span / count;
    std::size_t pick = 0;
    // Takes the coarsest level whose columns are no wider than a slice, or the finest if none is.
    // At 48000 Hz, 10 s over 1000 slices is 480 frames each, which picks 256 out of 16, 64, 256
    // and 1024.
    while (pick + 1 < levels.size() && static_cast<double> (levels[pick + 1].frames_per_column) <= frames_per_output)
        ++pick;
    const WaveformLevel& level = levels[pick];
    const auto level_columns = static_cast<double> (level.mins.size());
    const double columns_per_second = static_cast<double> (sample_rate) / static_cast<double> (level.frames_per_column);
    const double seconds_per_output = span / count;

    for (std::size_t k = 0; k < columns_out; ++k)
    {
        // The bounds open outwards to whole columns, so neighbouring slices may share one and none
        // is missed between them. At 1.875 columns a slice and t0 of 0, slice 0 reads columns 0
        // and 1, and slice 1 reads 1 to 3.
        const double lo = std::floor ((static_cast<double> (k) * seconds_per_output + t0) * columns_per_second);
        const double hi = std::ceil ((static_cast<double> (k + 1) * seconds_per_output + t0) * columns_per_second);
        // Clamped as doubles, so that a time far outside the song never becomes an index
        // that does not fit; an overflow to infinity reads as no audio.
        if (! std::isfinite (lo) || ! std::isfinite (hi) || hi <= 0.0 || lo >= level_columns)
            continue;
        const auto first = static_cast<std::size_t> (std::max (lo, 0.0));
        // At least one column is read even when both bounds fall on the same number. The test
        // above keeps first below the column count, so first + 1 stays in range.
        const auto end = std::max (static_cast<std::size_t> (std::min (level_columns, hi)), first + 1);
        std::int8_t low = 127;
        std::int8_t high = -127;
        for (std::size_t c = first; c < end; ++c)
        {
            low = std::min (low, level.mins[c]);
            high = std::max (high, level.maxs[c]);
        }
        mins[k] = low;
        maxs[k] = high;
    }
}

} // namespace velmora
