#pragma once

// How much each beat looks like a downbeat, from the model's downbeat codes near its peak.

#include "core/beats/beat_peaks.h"
#include "core/params/decoder_params.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** Three lists with one entry per beat, in beat order. Scores are Q16. */
struct DownbeatScores
{
    std::vector<std::int64_t> LD1;     ///< log-probability that the beat is a downbeat
    std::vector<std::int64_t> LD0;     ///< log-probability that it is not
    std::vector<std::uint8_t> evidence; ///< 1 when the scores came from downbeat codes, 0 for the prior
};

/** For every beat time: when the nearest peak lies within delta_ev, LD1 and LD0 of the highest
    downbeat code within three frames of that peak's frame; otherwise the prior ln rho and
    ln (1 - rho) in Q16.
    @throws ParamsError when the set's LD1 or LD0 table does not hold 256 entries (a set of
    kind "stage-a" carries none). */
[[nodiscard]] DownbeatScores downbeat_scores (std::span<const double> times, std::span<const BeatPeak> peaks,
                                              std::span<const std::uint8_t> downbeat_codes,
                                              const DecoderParams& params);

} // namespace velmora
