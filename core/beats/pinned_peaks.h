#pragma once

// Pins and the evidence they overrule.

#include "core/beats/beat_peaks.h"
#include "core/beats/stage_a_constraints.h"
#include "core/params/decoder_params.h"

#include <span>
#include <string>
#include <vector>

namespace velmora
{

/** The peaks the constraints leave, and the times the beats must pass through. */
struct PinnedPeaks
{
    std::vector<BeatPeak> peaks;       ///< in frame order
    std::vector<double> pins;          ///< seconds, ascending; every Lock beat and PinBeat once
    std::vector<std::string> warnings; ///< "W_PIN_IN_FORBID", "W_PINS_CLOSE", in the order raised
};

/** Removes the peaks in lock and forbid spans and those within delta_pin of a PinBeat, and
    collects the pins (times within 0.0005 s of one another count once). Raises
    "W_PIN_IN_FORBID" once per PinBeat in a forbid span (the pin stays) and "W_PINS_CLOSE"
    once when two consecutive pins lie less than I_min - 1e-9 apart. */
[[nodiscard]] PinnedPeaks apply_pins (std::span<const BeatPeak> peaks, const StageAConstraints& constraints,
                                      const DecoderParams& params);

} // namespace velmora
