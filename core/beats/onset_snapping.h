#pragma once

// Snapping: a beat moves onto the strongest prominent onset peak close to it.

#include "core/params/decoder_params.h"

namespace velmora
{

struct OnsetCodes;

/** A time after snapping, and whether it moved onto an onset peak. */
struct OnsetSnap
{
    double time = 0.0; ///< seconds
    bool snapped = false;
};

/** The time of the highest onset peak within snap_win of x (equal codes: the nearer, and the
    earlier at equal distance), refined by a parabola through its three codes, when its
    prominence over the lowest codes within W_prom frames either side reaches theta_snap;
    otherwise x unchanged. A view with fewer than three frames, or without a positive hop and
    rate, never snaps. */
[[nodiscard]] OnsetSnap snap_to_onset (double x, const OnsetCodes& onset, const DecoderParams& params);

} // namespace velmora
