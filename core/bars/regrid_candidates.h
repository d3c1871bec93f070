#pragma once

// Bars that look decoded at the wrong beat level, and the timing helpers the regrid step and
// the bar shapes share.

#include <cstdint>
#include <vector>

namespace velmora
{

struct BarSegment;
struct BarTiling;
struct DecoderParams;

/** One flag per bar of the tiling (cut final bars included, never flagged): 1 for a whole bar
    that lasts as long as its steady neighbours although it holds another number of beats, or
    that holds their number of beats but lasts twice or half as long. The neighbours are up to
    four whole bars on each side; their most frequent meter (the dominant meter, then the
    smaller, on a tie) sets the typical duration.
    @throws std::out_of_range when a bar lies outside the segment. */
[[nodiscard]] std::vector<std::uint8_t> regrid_candidates (const BarSegment& segment, const BarTiling& tiling,
                                                           std::int32_t dominant_meter, const DecoderParams& params);

/** Seconds from beat i to the end of beat i + c - 1; at the segment's end the last beat lasts
    as long as the one before it, and a one-beat segment gives 0.
    @throws std::out_of_range for beats outside the segment. */
[[nodiscard]] double span_seconds (const BarSegment& segment, std::int64_t i, std::int64_t c);

/** The length of beat i in seconds: to the next beat, else from the one before, else 0.
    @throws std::out_of_range when i is not a beat of the segment. */
[[nodiscard]] double beat_seconds (const BarSegment& segment, std::int64_t i);

} // namespace velmora
