#pragma once

// The song's energy, one value from 0 to 1 a beat, from the structure features' loudness and
// brightness and the density of the map's drum hits; and the small helpers of section
// detection that read the features over a time span.

#include "core/grid/bar_spans.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

class Grid;
struct BeatMap;
struct DecoderParams;
struct StructureFeatures;

/** Frames first ... end - 1 of the features. */
struct FrameRange
{
    std::size_t first = 0;
    std::size_t end = 0;
};

/** The frames of the span [a, b) seconds: from ceil(rate a - 1e-9) to ceil(rate b - 1e-9),
    each clamped to 0 ... F; an empty range becomes the single frame nearest the middle. Only
    for features with frames. Times that are not numbers count as 0. */
[[nodiscard]] FrameRange frames_of_span (const StructureFeatures& features, double a, double b);

/** The mean over a frame range of a per-frame list holding width values a frame, column
    column of each; 0 for an empty range. */
[[nodiscard]] double mean_over_frames (std::span<const float> values, FrameRange frames, std::size_t width = 1,
                                       std::size_t column = 0);

/** The p-th percentile (p clamped to 0 ... 100) by linear interpolation between the sorted
    values; 0 for no values. */
[[nodiscard]] double percentile (std::vector<double> values, double p);

/** The values mapped to 0 ... 1 between their lo_pct and hi_pct percentiles, the range widened
    about its middle to at least least_range; all 0 when every value lies within 1e-9 of 0. */
[[nodiscard]] std::vector<double> normalise_range (const std::vector<double>& values, double least_range,
                                                   double lo_pct, double hi_pct);

/** One value from 0 to 1 for every beat of the map; empty when the map has no beats or the
    features no frames.
    @throws std::invalid_argument from Grid for bars that do not fit the beats. */
[[nodiscard]] std::vector<double> energy_curve (const BeatMap& map, const StructureFeatures& features,
                                                const DecoderParams& params);

/** The same over a grid and bar spans already built for the map. */
[[nodiscard]] std::vector<double> energy_curve (const Grid& grid, const std::vector<BarSpan>& bars,
                                                const StructureFeatures& features, const DecoderParams& params);

} // namespace velmora
