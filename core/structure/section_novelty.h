#pragma once

// Where the music changes: every bar's mean timbre and harmony, standardised across the bars,
// and a checkerboard novelty over their self-similarity, computed without the bars' full
// similarity matrix.

#include "core/grid/bar_spans.h"

#include <cstdint>
#include <vector>

namespace velmora
{

struct StructureFeatures;

/** One vector of dims values a bar, bar after bar. */
struct BarVectors
{
    std::size_t dims = 0;
    std::vector<double> values;

    [[nodiscard]] std::size_t count() const noexcept { return dims == 0 ? 0 : values.size() / dims; }
    [[nodiscard]] const double* row (std::size_t i) const noexcept { return values.data() + i * dims; }
};

/** The mean 12 cepstral values of each bar's frames, then (when the features have chroma) the
    mean 12 chroma values; each dimension then standardised across the bars (0 where it does
    not vary). Only for features with frames. */
[[nodiscard]] BarVectors bar_features (const std::vector<BarSpan>& bars, const StructureFeatures& features);

/** For every bar n, half the difference between the mean cosine similarity of bar pairs on one
    side of n's start and that of pairs across it, over the half_width bars on each side, pairs
    weighted by a Gaussian taper; 0 for bar 0, and all 0 with fewer than 2 bars or a half-width
    not above 0. */
[[nodiscard]] std::vector<double> checkerboard_novelty (const BarVectors& bars, std::int64_t half_width);

/** The values over the 95th percentile of the positive ones, clamped to 0 ... 1; all 0 when no
    value is positive or that percentile is not above 1e-9. */
[[nodiscard]] std::vector<double> normalise_novelty (const std::vector<double>& values);

/** The cosine of two vectors; 0 when either squared length is not above 1e-9. */
[[nodiscard]] double cosine_similarity (const double* a, const double* b, std::size_t dims) noexcept;

} // namespace velmora
