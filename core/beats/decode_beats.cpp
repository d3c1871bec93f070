/*
 * Turns quantised beat codes into timed beats, each with a confidence. The peaks, the pins and
 * both kinds of fill are joined into one sorted candidate list, and a graph search picks a path
 * through it. The path elements become DecodedBeat records, which are then bridged, snapped, rated
 * and softened in that order, because each step reads what the one before it wrote. A path index,
 * a beat's candidate field and the graph's spans all refer to that one sorted list, so its order
 * must not change once the graph is built.
 */
#include "core/beats/stage_a.h"

#include "core/beats/beat_path_search.h"
#include "core/beats/gap_bridging.h"
#include "core/beats/gap_fills.h"
#include "core/beats/onset_snapping.h"
#include "core/beats/pinned_peaks.h"
#include "core/beats/range_fills.h"
#include "core/numbers/reference_numbers.h"

#include <cmath>

namespace velmora
{
namespace
{
// Candidate kinds and decoded kinds are separate enumerations, so the value is mapped and not
// cast. A kind without its own case counts as a model beat.
std::int32_t decoded_kind (std::int32_t candidate_kind) noexcept
{
    switch (candidate_kind)
    {
        case candidate_gap_fill: return beat_gap_fill;
        case candidate_range_fill: return beat_range_fill;
        case candidate_pin: return beat_pinned;
        default: return beat_model;
    }
}

// Counts matches instead of stopping at the first, because set_confidence compares two counts. A
// time exactly same_time_tolerance away still matches.
std::size_t count_near (std::span<const double> times, double x) noexcept
{
    std::size_t count = 0;
    for (const double t : times)
        if (std::fabs (t - x) <= same_time_tolerance)
            ++count;
    return count;
}

bool near_lock_beat (const StageAConstraints& constraints, double x) noexcept
{
    for (const auto& lock : constraints.lock_spans)
        if (count_near (lock.beats, x) > 0)
            return true;
    return false;
}

// A pin is the engine's only when every PinBeat at its time is the engine's and no Lock
// holds a beat there; otherwise the user's word stands.
void set_confidence (DecodedBeat& beat, std::span<const BeatPeak> peaks, const StageAConstraints& constraints,
                     const DecoderParams& params)
{
    if (beat.kind == beat_pinned)
    {
        const auto engine = count_near (constraints.engine_pin_times, beat.time);
        // With two pins at this time of which one is the engine's, engine is 1 and all is 2, so
        // the beat is rated as the user's with confidence 1.0.
        const auto all = count_near (constraints.pin_times, beat.time);
        if (near_lock_beat (constraints, beat.time) || engine == 0 || engine != all)
        {
            beat.confidence = 1.0;
            return;
        }
        beat.engine_pin = true;
        const auto nearest = nearest_peak (peaks, beat.time);
        // A code of -1 records that no peak lies within delta_ev. It sends the pin down the c_fill
        // branch below and so keeps -1 from being used as an index into PB.
        beat.code = nearest && std::fabs (peaks[*nearest].time - beat.time) <= params.delta_ev ? peaks[*nearest].code : -1;
    }
    else if (beat.kind == beat_bridged)
    {
        // A bridged beat has no candidate and no search cost to rate, so it gets a fixed
        // confidence.
        beat.confidence = params.c_bridge;
        return;
    }

    // The cost is Q16, so 65536 stands for 1.0. With kappa_c at 2, a cost of 131072 gives exp
    // (-1), about 0.37, and a cost of zero leaves the factor at 1.
    double c = py_exp (-py_true_divide (beat.tempo_cost, 65536) / params.kappa_c);
    if (beat.kind == beat_gap_fill || beat.kind == beat_range_fill || (beat.engine_pin && beat.code < 0))
        c *= params.c_fill;
    else
    {
        c *= params.PB[static_cast<std::size_t> (beat.code)];
        // Pins are never snapped, so an engine pin that found a peak takes this factor too.
        if (! beat.snapped)
            c *= params.c_nosnap;
    }
    beat.confidence = c;
}
} // namespace

StageAResult decode_beats (std::span<const std::uint8_t> beat_codes, double fps, const OnsetCodes& full,
                           const StageAConstraints& constraints, const DecoderParams& params,
                           const SearchReuse& reuse)
{
    params.check();
    StageAResult result;

    // These are the peaks before any pin is applied. Confidence and make_map_beats measure against
    // them, while the fills and candidates use pinned.peaks.
    result.peaks = find_beat_peaks (beat_codes, fps, params);
    const auto pinned = apply_pins (result.peaks, constraints, params);
    result.warnings = pinned.warnings;

    const auto gap_fills = fill_gaps (pinned.peaks, pinned.pins, constraints, params);
    const auto range_fills = fill_tempo_spans (pinned, constraints, params);
    result.candidates = sort_candidates (assemble_candidates (pinned.peaks, gap_fills, range_fills, pinned.pins, params));

    const BeatGraph graph (result.candidates, constraints.tempo_spans, params);
    result.path = search_beat_path (graph, reuse.earlier, reuse.keep ? &result.search : nullptr, &result.search_stats);

    const auto costs = graph.step_costs (result.path);
    std::vector<DecodedBeat> on_path;
    on_path.reserve (result.path.indices.size());
    for (std::size_t e = 0; e < result.path.indices.size(); ++e)
    {
        const auto c = static_cast<std::size_t> (result.path.indices[e]);
        DecodedBeat beat;
        beat.time = result.candidates.time[c];
        // The path time is stored twice because snapping later overwrites time, and model_time
        // must still hold the earlier value.
        beat.model_time = beat.time;
        beat.kind = decoded_kind (result.candidates.kind[c]);
        beat.code = result.candidates.code[c];
        beat.tempo_cost = costs[e];
        beat.candidate = result.path.indices[e];
        on_path.push_back (beat);

        if (e >= 1 && result.path.steps[e] == step_gap)
        {
            const auto previous = graph.span_of (result.path.indices[e - 1]);
            // A gap between two beats of the same tempo span is reported, once for each such gap.
            // The test for a negative span is needed because two beats outside every span would
            // otherwise compare as equal.
            if (previous >= 0 && previous == graph.span_of (result.path.indices[e]))
                result.warnings.emplace_back ("W_TEMPO_RANGE_SPARSE");
        }
    }

    // Bridging comes before snapping, so steadiness and gap length are judged on unsnapped times,
    // and the inserted beats get their own chance to snap below.
    result.decoded_beats = bridge_gaps (on_path, result.path.steps, constraints, params);

    // Pinned beats keep their time exactly.
    for (auto& beat : result.decoded_beats)
        if (beat.kind != beat_pinned)
        {
            const auto snap = snap_to_onset (beat.time, full, params);
            beat.time = snap.time;
            beat.snapped = snap.snapped;
        }

    // Confidence has to wait until snapping is finished, as it reads the snapped flag.
    for (auto& beat : result.decoded_beats)
        set_confidence (beat, result.peaks, constraints, params);
    result.soften_range_fills (graph);
    return result;
}

// Gives a range fill inside a user's tempo span the confidence of the weaker of its neighbouring
// model beats. With 0.8 before and 0.6 after, the fill gets 0.6; with one usable neighbour it
// takes that value, and with none it keeps its own. Only range fills are written and only model
// beats are read, so the order of the loop does not affect the result.
void StageAResult::soften_range_fills (const BeatGraph& graph)
{
    const auto n = decoded_beats.size();
    std::vector<std::size_t> segment (n, 0);
    // Numbers the segments so that two beats share one exactly when no segment start lies between
    // them. Flags 1, 0, 0, 1, 0 give 0, 0, 0, 1, 1.
    for (std::size_t i = 1; i < n; ++i)
        segment[i] = segment[i - 1] + (decoded_beats[i].segment_start ? 1 : 0);

    for (std::size_t i = 0; i < n; ++i)
    {
        auto& beat = decoded_beats[i];
        if (beat.kind != beat_range_fill || beat.candidate < 0)
            continue;
        const auto span = graph.span_of (beat.candidate);
        if (span < 0 || ! graph.spans()[static_cast<std::size_t> (span)].user)
            continue;

        const DecodedBeat* chosen = nullptr;
        for (std::size_t k = i; k-- > 0;)
            if (decoded_beats[k].kind == beat_model)
            {
                if (segment[k] == segment[i])
                    chosen = &decoded_beats[k];
                // The walk ends at the nearest model beat even when that beat is in another
                // segment, since beats further back would lie beyond the same segment start.
                break;
            }
        for (std::size_t k = i + 1; k < n; ++k)
            if (decoded_beats[k].kind == beat_model)
            {
                if (segment[k] == segment[i] && (chosen == nullptr || decoded_beats[k].confidence < chosen->confidence))
                    chosen = &decoded_beats[k];
                break;
            }
        if (chosen != nullptr)
            beat.confidence = chosen->confidence;
    }
}

} // namespace velmora
