#pragma once

// Bar segments: the runs of beats the bar stage tiles one at a time, with their per-beat
// downbeat evidence, accents and onset profiles.

#include "core/beats/downbeat_scores.h"
#include "core/params/decoder_params.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

struct OnsetCodes;

/** One run of consecutive beats without an unbridged break. Scores are Q16. */
struct BarSegment
{
    std::int64_t first = 0;                           ///< index of its first beat in the beat list
    std::vector<double> times;                        ///< seconds, one per beat
    std::vector<std::int64_t> LD1;                    ///< per beat
    std::vector<std::int64_t> LD0;                    ///< per beat
    std::vector<std::uint8_t> evidence;               ///< per beat, 1 or 0
    std::vector<double> accents;                      ///< standard scores per beat; empty when alpha is 0
    std::vector<std::vector<std::int32_t>> onset_profiles; ///< 12 full-band codes per beat; empty when beta is 0
    std::vector<std::uint8_t> bridged;                ///< per beat, 1 when bridging inserted it
};

/** The segments that start at each of the ascending segment-start indices and run to the
    beat before the next (or the last beat). Accents come from the low-band view when alpha is
    not 0 and it is given; onset profiles from the full-band view when beta is not 0 and it is
    given. The bridged lists are left empty for the caller to fill.
    @throws std::range_error from py_round for a frame position that is not finite. */
[[nodiscard]] std::vector<BarSegment> make_bar_segments (std::span<const double> times,
                                                         std::span<const std::int64_t> segment_starts,
                                                         const DownbeatScores& scores, const DecoderParams& params,
                                                         const OnsetCodes* low, const OnsetCodes* full);

/** Standard scores (v - mean) / standard deviation, the variance taken with the compensated
    sum; all 0 when the variance is not above 0. Empty for no values. */
[[nodiscard]] std::vector<double> zscores (std::span<const std::int64_t> values);

} // namespace velmora
