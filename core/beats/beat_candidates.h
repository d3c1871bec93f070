#pragma once

// The candidate times the beat path is chosen from, as parallel lists the search indexes.

#include "core/beats/beat_peaks.h"
#include "core/params/decoder_params.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** What a candidate comes from; a higher kind sorts first among equal times. */
enum CandidateKind : std::int32_t
{
    candidate_peak = 0,
    candidate_gap_fill = 1,
    candidate_range_fill = 2,
    candidate_pin = 3,
};

/** Five lists of equal length, one entry per candidate. Scores are Q16 (n stands for n / 65536). */
struct BeatCandidates
{
    std::vector<double> time;           ///< seconds
    std::vector<std::int32_t> kind;     ///< a CandidateKind
    std::vector<std::int32_t> code;     ///< the peak's beat code; -1 for every other kind
    std::vector<std::int64_t> emission; ///< what choosing the candidate earns
    std::vector<std::int64_t> skip;     ///< what passing over it costs

    /** The number of candidates. */
    [[nodiscard]] std::size_t size() const noexcept { return time.size(); }
};

/** The candidates in their assembled order: the peaks (emission UB[code], skip SKW[code]),
    the gap fills and the range fills (emission -gamma in Q16, skip 0), then the pins
    (emission 0, skip 0).
    @throws std::range_error when gamma is not finite or too large for Q16. */
[[nodiscard]] BeatCandidates assemble_candidates (std::span<const BeatPeak> peaks, std::span<const double> gap_fills,
                                                  std::span<const double> range_fills, std::span<const double> pins,
                                                  const DecoderParams& params);

/** The same candidates by time ascending; equal times put the higher kind first, and
    candidates equal in both keep their order. Nothing is merged. */
[[nodiscard]] BeatCandidates sort_candidates (const BeatCandidates& candidates);

} // namespace velmora
