/*
 * Writes the parameters as one JSON object with a fixed member order, each key spelled like its
 * field. pick_hits stores the object in the lanes it returns, so a map carries the values its hits
 * were picked with.
 */
#include "core/lanes/lane_params.h"

#include "core/document/record_writer.h"

#include <utility>

namespace velmora
{

Json LaneParams::to_json() const
{
    // Used for the 32-bit integer fields, which are widened explicitly before Json takes them; the
    // other numbers are passed as they are.
    const auto whole = [] (std::int32_t v) { return Json (static_cast<std::int64_t> (v)); };
    Json::Object o;
    // One slot for each member added below. The number only saves reallocations, so a new member
    // still works if it is left unchanged, but raising it along keeps the single allocation.
    o.reserve (28);
    add_member (o, "paramsId", Json (paramsId));
    add_member (o, "min_gap", Json (min_gap));
    add_member (o, "min_gap_low", Json (min_gap_low));
    add_member (o, "ring_attack", Json (ring_attack));
    add_member (o, "ref_rank", whole (ref_rank));
    add_member (o, "ref_share", Json (ref_share));
    add_member (o, "ref_floor", Json (ref_floor));
    add_member (o, "thr_abs", Json (thr_abs));
    add_member (o, "peak_window", Json (peak_window));
    add_member (o, "thr_peak_kick", Json (thr_peak_kick));
    add_member (o, "thr_peak_snare", Json (thr_peak_snare));
    add_member (o, "thr_peak_hihat", Json (thr_peak_hihat));
    add_member (o, "thr_peak_bass", Json (thr_peak_bass));
    add_member (o, "thr_peak_all", Json (thr_peak_all));
    add_member (o, "pre_avg", Json (pre_avg));
    add_member (o, "post_avg", Json (post_avg));
    add_member (o, "thr_rel", Json (thr_rel));
    add_member (o, "snare_over_kick", Json (snare_over_kick));
    add_member (o, "snare_floor", Json (snare_floor));
    add_member (o, "thr_mix", Json (thr_mix));
    add_member (o, "phase_tol", Json (phase_tol));
    add_member (o, "pattern_reach", whole (pattern_reach));
    add_member (o, "pattern_min", whole (pattern_min));
    add_member (o, "ungridded_novelty", Json (ungridded_novelty));
    add_member (o, "run_gap", Json (run_gap));
    add_member (o, "run_min_hits", whole (run_min_hits));
    add_member (o, "same_hit", Json (same_hit));
    add_member (o, "default_level", Json (default_level));
    return Json (std::move (o));
}

} // namespace velmora
