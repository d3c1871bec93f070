#pragma once

// The mel side of the structure features: the Slaney mel scale, the 128 triangular filters
// over a transform's bins, and the 12-row cepstral transform of a frame's log-mel values.

#include <cstddef>
#include <span>
#include <vector>

namespace velmora
{

struct StructureFeatures;

/** Bands of the mel spectrum and cepstral coefficients kept (1 to 12; the 0th is dropped). */
inline constexpr std::size_t mel_band_total = 128;
inline constexpr std::size_t cepstral_count = 12;

/** Slaney's scale: linear (3 mel per 200 Hz) below 1000 Hz, logarithmic above. */
[[nodiscard]] double hz_to_mel (double hz) noexcept;
[[nodiscard]] double mel_to_hz (double mel) noexcept;

/** One triangular filter: the index of its first bin with a positive weight and the weights
    of the run of positive bins from there (empty, first bin 0, for a filter that covers no bin). */
struct MelFilter
{
    std::size_t first_bin = 0;
    std::vector<double> weights;
};

/** The 128 filters between 30 Hz and min(rate / 2, 11000 Hz) over the transform_size / 2 + 1
    bins of a transform of transform_size points; peak weight 1, not scaled by width. */
[[nodiscard]] std::vector<MelFilter> mel_filterbank (std::size_t transform_size, double sample_rate_hz);

/** Rows 1 to 12 of the orthonormal type-II DCT over bands values, row after row
    (cepstral_count x bands). */
[[nodiscard]] std::vector<double> cepstrum_matrix (std::size_t bands);

/** Appends one frame's 12 cepstral coefficients, its loudness (mean log-mel value) and its
    brightness (where the log-mel values sit on the band axis, 0 to 1) to the record.
    cepstrum is the matrix of cepstrum_matrix (log_mel.size()). */
void add_frame_summary (StructureFeatures& features, std::span<const double> log_mel, std::span<const double> cepstrum);

} // namespace velmora
