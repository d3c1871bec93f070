#pragma once

// Range fills: beats a tempo range asks for where the evidence has too few.

#include "core/beats/pinned_peaks.h"
#include "core/beats/stage_a_constraints.h"
#include "core/params/decoder_params.h"

#include <vector>

namespace velmora
{

/** The range fills of every tempo span, span by span and anchor pair by anchor pair: the
    interval between consecutive anchors that lie in the span is cut into u parts at the
    span's geometric mean interval when each part lies from pMin to pMax (in a span the user
    holds with a pin in it, only while u x eps_tr < 0.5). Cut times that fill_allowed refuses
    are left out. The anchors are those of fill_anchors over the pinned peaks and pins.
    @throws std::range_error from py_round for a quotient that is not finite or too large. */
[[nodiscard]] std::vector<double> fill_tempo_spans (const PinnedPeaks& pinned, const StageAConstraints& constraints,
                                                    const DecoderParams& params);

} // namespace velmora
