/*
 * Builds the map's bars from the bar stage's result, the shapes worked out for them and the
 * decoded beats. The bars are first reduced to index ranges and tested against the engine's tempo
 * ranges, once for regrid and once for relevel; the main loop then joins shape, confidence and
 * flags by the bar's position k. A last pass over the finished bars hands confidences back to
 * pickups, so it can only run once the bars have their own.
 */
#include "core/decoder/map_bars.h"

#include "core/bars/bar_decoding.h"
#include "core/bars/bar_shape.h"
#include "core/beatmap/beat.h"
#include "core/beatmap/constraint.h"
#include "core/decoder/tempo_segments.h"
#include "core/numbers/reference_numbers.h"
#include "core/params/decoder_params.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{
// Splits the engine's tempo ranges into those of the relevel step and the rest. Ranges of another
// origin are left out, so a user's own correction does not mark a bar as regridded or relevelled.
std::vector<Constraint> engine_ranges (const std::vector<Constraint>& constraints, bool relevel)
{
    std::vector<Constraint> ranges;
    for (const auto& c : constraints)
        if (c.kind == "TempoRange" && c.origin == "engine" && c.is_relevel() == relevel)
            ranges.push_back (c);
    return ranges;
}

std::size_t first_at_or_after (const std::vector<double>& times, double x)
{
    return static_cast<std::size_t> (std::lower_bound (times.begin(), times.end(), x) - times.begin());
}

// Starts from the mean beat confidence. For beats at 0.8 and 0.6 the mean is 0.7: a relative
// confidence of 0.5 scales it to 0.35, while without one a posterior of 0.4 caps it at 0.4.
double bar_confidence (const StageBBar& bar, const std::vector<Beat>& beats)
{
    std::vector<double> confs;
    for (std::int64_t i = 0; i < bar.beat_count; ++i)
        confs.push_back (beats.at (static_cast<std::size_t> (bar.first_beat + i)).conf);
    double m = py_fsum (confs) / static_cast<double> (bar.beat_count);
    if (bar.conf)
        m *= *bar.conf;
    else
        m = std::min (m, bar.posterior);
    // std::clamp would hand a NaN back unchanged, because its comparisons are false for it, so it
    // is turned into 0 first.
    if (std::isnan (m))
        return 0.0;
    return std::clamp (m, 0.0, 1.0);
}
} // namespace

std::vector<Bar> bars_from_stage_b (const StageBResult& stage_b, const std::vector<BarShape>& shapes,
                                    const std::vector<Beat>& beats, const std::vector<Constraint>& constraints,
                                    const DecoderParams& params)
{
    const auto times = beat_times (beats);
    std::vector<BarBeatRange> spans;
    spans.reserve (stage_b.bars.size());
    for (const auto& bar : stage_b.bars)
        spans.push_back ({ bar.first_beat, bar.beat_count });
    // Both results hold one entry per bar in the order of spans, which is what lets the loop below
    // index them with k.
    const auto regridded = bars_in_ranges (spans, times, engine_ranges (constraints, false), params);
    const auto relevelled = bars_in_ranges (spans, times, engine_ranges (constraints, true), params);

    std::vector<Bar> bars;
    bars.reserve (stage_b.bars.size());
    for (std::size_t k = 0; k < stage_b.bars.size(); ++k)
    {
        const auto& decoded = stage_b.bars[k];
        // Shapes are paired with bars by position alone, so the two lists must be in the same
        // order; a list that is too short throws here.
        const auto& shape = shapes.at (k);
        Bar bar;
        bar.id = static_cast<std::int64_t> (k) + 1;
        // first_beat is an index into beats, whereas the map's bar refers to its beat by id.
        bar.startBeatId = beats.at (static_cast<std::size_t> (decoded.first_beat)).id;
        bar.beatCount = decoded.beat_count;
        bar.num = shape.num;
        bar.den = shape.den;
        bar.beatLengths = shape.beatLengths;
        bar.grouping = shape.grouping;
        bar.subdiv = subdiv_name (shape.subdiv);
        bar.partial = partial_name (decoded.partial);
        bar.conf = bar_confidence (decoded, beats);
        bar.meterSrc = "model";
        bar.sigConf = shape.sigConf ? "high" : "low";
        bar.flags = bar_flags (regridded[k] != 0, relevelled[k] != 0, shape.flags);
        bars.push_back (std::move (bar));
    }

    // A pickup is as sure as the bar it leads into.
    for (std::size_t k = 1; k < bars.size(); ++k)
        if (stage_b.bars[k - 1].partial == 1 && stage_b.bars[k - 1].segment == stage_b.bars[k].segment)
            bars[k - 1].conf = bars[k].conf;
    return bars;
}

std::vector<std::string> bar_flags (bool regridded, bool relevelled, const std::vector<std::string>& further)
{
    std::vector<std::string> flags;
    if (regridded)
        flags.emplace_back ("regridded");
    if (relevelled)
        flags.emplace_back ("relevelled");
    flags.insert (flags.end(), further.begin(), further.end());
    return flags;
}

std::vector<std::uint8_t> bars_in_ranges (const std::vector<BarBeatRange>& spans, const std::vector<double>& times,
                                          const std::vector<Constraint>& ranges, const DecoderParams& params)
{
    std::vector<std::uint8_t> flags (spans.size(), 0);
    for (const auto& range : ranges)
    {
        // Both ends are shifted back by delta_c, so a beat slightly before t0 is still held and
        // one slightly before t1 is already outside. With beats at 0.0, 0.5, 1.0 and 1.5, delta_c
        // 0.1 and a range of 0.5 to 1.5, lo is 1 and hi is 3, which holds beats 1 and 2.
        const auto lo = static_cast<std::int64_t> (first_at_or_after (times, range.t0.value_or (0.0) - params.delta_c));
        const auto hi = static_cast<std::int64_t> (first_at_or_after (times, range.t1.value_or (0.0) - params.delta_c));
        for (std::size_t k = 0; k < spans.size(); ++k)
        {
            const auto s = spans[k].first_beat;
            // Both intervals exclude their end. With lo 1 and hi 3, a bar of two beats from beat 2
            // is flagged, and one that starts at beat 3 is not.
            if (s < hi && lo < s + spans[k].beat_count)
                flags[k] = 1;
        }
    }
    return flags;
}

std::string subdiv_name (std::int32_t code)
{
    if (code == 1)
        return "ternary";
    if (code == 2)
        return "swung";
    return "binary";
}

} // namespace velmora
