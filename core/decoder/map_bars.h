#pragma once

// From the bar stage's result to the map's bars: ids, shapes, confidences and flags.

#include "core/beatmap/bar.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora
{

struct BarShape;
struct Beat;
struct Constraint;
struct DecoderParams;
struct StageBResult;

/** Where one bar lies among the beats. */
struct BarBeatRange
{
    std::int64_t first_beat = 0; ///< index of its first beat
    std::int64_t beat_count = 0;
};

/** One map bar per bar of the bar stage, ids from 1: its shape (shapes[k] for bar k), its
    confidence (the mean beat confidence, scaled by the bar's relative confidence or capped by
    its posterior, within 0 to 1; a pickup shows the following bar's in its segment) and the
    flags "regridded" and "relevelled" where an engine TempoRange of the regrid step or of the
    relevel step holds it.
    @throws std::out_of_range when a bar lies outside the beats or has no shape. */
[[nodiscard]] std::vector<Bar> bars_from_stage_b (const StageBResult& stage_b, const std::vector<BarShape>& shapes,
                                                  const std::vector<Beat>& beats,
                                                  const std::vector<Constraint>& constraints, const DecoderParams& params);

/** A bar's flags: "regridded" when regridded is set, then "relevelled" when relevelled is
    set, then the further flags in their order. */
[[nodiscard]] std::vector<std::string> bar_flags (bool regridded, bool relevelled, const std::vector<std::string>& further);

/** One flag per bar: 1 where a range of `ranges` holds one of its beats. A range [t0, t1]
    (an unset end counts as 0) holds the beats from the first at or after t0 - delta_c up to
    the last before t1 - delta_c; `times` are the beat times, ascending. */
[[nodiscard]] std::vector<std::uint8_t> bars_in_ranges (const std::vector<BarBeatRange>& spans, const std::vector<double>& times,
                                                        const std::vector<Constraint>& ranges, const DecoderParams& params);

/** The text of a subdivision code: "ternary" for 1, "swung" for 2, "binary" for any other. */
[[nodiscard]] std::string subdiv_name (std::int32_t code);

} // namespace velmora
