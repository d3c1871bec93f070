#pragma once

#include "core/json/json.h"

#include <cstdint>
#include <string>

namespace velmora
{

/** The drum-hit lane parameter set. A default-constructed record is the set "lanes-3", the only
    one the analysis uses; the field names are also its JSON keys. Times are in seconds. The
    fields from phase_tol on serve only the hit picker of a finished map. */
struct LaneParams
{
    std::string paramsId = "lanes-3"; ///< id written into lanes.json
    double min_gap = 0.04;            ///< half-width of the local-maximum test
    double min_gap_low = 0.1;         ///< distance of the ring test (kick, bass)
    double ring_attack = 0.5;         ///< ring factor of the kick lane
    std::int32_t ref_rank = 15;       ///< highest rank of the reference peak
    double ref_share = 0.1;           ///< share of the strong peaks that sets the reference rank
    double ref_floor = 0.25;          ///< fraction of the largest peak that counts as strong
    double thr_abs = 0.05;            ///< absolute floor, as a fraction of the reference
    double peak_window = 2.0;         ///< half-width of the moving maximum
    double thr_peak_kick = 0.5;       ///< kick threshold against the moving maximum
    double thr_peak_snare = 0.5;      ///< snare threshold
    double thr_peak_hihat = 0.25;     ///< hi-hat threshold
    double thr_peak_bass = 0.4;       ///< bass threshold
    double thr_peak_all = 0.1;        ///< full-mix threshold
    double pre_avg = 0.2;             ///< time before a peak in its local mean
    double post_avg = 0.1;            ///< time after a peak in its local mean
    double thr_rel = 1.5;             ///< factor over the local mean
    double snare_over_kick = 0.9;     ///< snare test: crack over low, against the references
    double snare_floor = 0.1;         ///< snare test: crack over low, per bin
    double thr_mix = 0.03;            ///< mix gate: fraction of the full band's per-bin reference
    double phase_tol = 0.0625;
    std::int32_t pattern_reach = 4;
    std::int32_t pattern_min = 3;
    double ungridded_novelty = 0.5;
    double run_gap = 0.2;
    std::int32_t run_min_hits = 3;
    double same_hit = 0.03;
    double default_level = 0.5;

    /** The set as the lanes' "params" object of a map: the 28 fields in declaration order
        under their own names, ref_rank, pattern_reach, pattern_min and run_min_hits as whole
        numbers, paramsId as text, every other field as a number with a fraction. */
    [[nodiscard]] Json to_json() const;
};

} // namespace velmora
