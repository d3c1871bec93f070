#pragma once

// The benchmarks' long songs on disk: a 16-bit stereo WAV written a block at a time, so that a
// song of hours never has to be held whole.

#include "core/export/wav_file_sink.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace velmora::bench
{

/** Writes `frames` frames at rate_hz to path, frame f being frame (f) as { left, right }. */
template <typename Frame>
void write_stereo_wav (const std::filesystem::path& path, std::uint32_t rate_hz, std::uint64_t frames, Frame&& frame)
{
    constexpr std::uint64_t block_frames = 65536;
    WavFileSink sink (path);
    sink.begin ({ rate_hz, 2, 16 }, frames);
    std::vector<float> block;
    for (std::uint64_t first = 0; first < frames; first += block_frames)
    {
        block.clear();
        for (std::uint64_t f = first; f < std::min (frames, first + block_frames); ++f)
        {
            const std::pair<float, float> both = frame (f);
            block.push_back (both.first);
            block.push_back (both.second);
        }
        (void) sink.write (block);
    }
    sink.finish();
    sink.commit();
}

} // namespace velmora::bench
