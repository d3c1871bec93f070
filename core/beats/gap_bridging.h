#pragma once

// Bridging: a gap in a steady beat at one tempo, a whole number of beats long, is filled with
// evenly spaced beats; any other gap opens a new bar segment.

#include "core/beats/decoded_beat.h"
#include "core/beats/stage_a_constraints.h"
#include "core/params/decoder_params.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** The decoded beats with bridged beats inserted at gap steps and segment starts set. beats
    and steps (PathStep values) run in path order, one each per path element. Bridged beats
    that fall in a lock or forbid span are left out. The first beat opens a segment.
    @throws std::range_error from py_round when a quotient is not finite or too large. */
[[nodiscard]] std::vector<DecodedBeat> bridge_gaps (std::span<const DecodedBeat> beats,
                                                    std::span<const std::int32_t> steps,
                                                    const StageAConstraints& constraints,
                                                    const DecoderParams& params);

/** How many intervals bridge the gap between two runs of beat times, 0 for none: each side
    needs five beats, both must be steady at one tempo (within eps_br), and the gap must be u > 1
    mean intervals long within phi_br, at most G_br seconds.
    @throws std::range_error from py_round when a quotient is not finite or too large. */
[[nodiscard]] std::int64_t bridge_count (std::span<const double> left, std::span<const double> right,
                                         const DecoderParams& params);

/** Whether the median of |ln (d[j] / d[j-1])| over consecutive intervals is at most theta_iso.
    @throws std::invalid_argument for fewer than two intervals (nothing to take a median of). */
[[nodiscard]] bool is_steady (std::span<const double> intervals, const DecoderParams& params);

/** The differences of consecutive times; empty for fewer than two. */
[[nodiscard]] std::vector<double> intervals (std::span<const double> times);

} // namespace velmora
