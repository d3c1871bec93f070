#pragma once

// Finding the runs of a decoded map whose beats lie at about half or double the song's beat
// rate. Everything here reads the map; only the proposals' reasons are written.

#include "core/beatmap/beat_map.h"
#include "core/decoder/relevel_report.h"
#include "core/params/decoder_params.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora
{

/** One flag per interval between neighbouring beats (beat i to beat i + 1): usable unless
    beat i + 1 starts a segment or either beat lies in a tempo range of the user's (t0 <= t <=
    t1, a missing end read as 0). Empty for fewer than two beats. */
[[nodiscard]] std::vector<bool> usable_intervals (const BeatMap& map);

/** Seconds: the median length of the usable intervals; none when there is none. */
[[nodiscard]] std::optional<double> engine_beat_period (const BeatMap& map);

/** One label per interval: "break" when it is not usable, else by its length over period
    (which must be above 0): "slow" inside [relevel_slow_min, relevel_slow_max], "fast" inside
    [relevel_fast_min, relevel_fast_max], "normal" otherwise. */
[[nodiscard]] std::vector<std::string> label_intervals (const BeatMap& map, double period, const DecoderParams& params);

/** The population standard deviation of ln (interval / period) over the "normal" intervals,
    summed in order; none with fewer than five of them. */
[[nodiscard]] std::optional<double> tempo_steadiness (const BeatMap& map, const std::vector<std::string>& labels,
                                                      double period);

/** Every maximal run of "slow" (or "fast") labels lasting at least relevel_min_seconds and
    holding at least relevel_min_slow (relevel_min_fast) intervals, in time order, with empty
    reasons. labels must hold one entry per interval of the map. */
[[nodiscard]] std::vector<RelevelProposal> relevel_proposals (const BeatMap& map, const std::vector<std::string>& labels,
                                                              const DecoderParams& params);

/** Sets each proposal's reason: "steadiness" (none, or above relevel_max_std), "bpm" (a slow
    run in a song above relevel_max_bpm_double, a fast one below relevel_min_bpm_halve), or
    "user-range" (a tempo range of the user's overlaps the run's beats and their anchors, 1 us
    either side); then, with relevel_max above 0, "cap" on every still allowed proposal after
    the first relevel_max of them. The proposals must be the map's. */
void screen_relevel_proposals (const BeatMap& map, std::vector<RelevelProposal>& proposals, double period,
                               const std::optional<double>& steadiness, const DecoderParams& params);

} // namespace velmora
