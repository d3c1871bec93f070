/*
 * Runs the beat stage from raw evidence to bar segments. prepare_and_decode_beats validates the
 * inputs, splits the constraints and passes a view of the onset bytes to the beat decoder.
 * decode_stage_a calls it first, then derives map beats, downbeat scores and segments from its
 * result. These later steps match decoded beats, map beats and segments by index, so none of the
 * lists may be reordered or thinned in between.
 */
#include "core/beats/stage_a.h"

#include "core/beatmap/constraint.h"
#include "core/beatmap/evidence.h"
#include "core/beats/downbeat_scores.h"
#include "core/decoder/onset_codes.h"
#include "core/numbers/reference_numbers.h"

#include <stdexcept>

namespace velmora
{
namespace
{
void require_range (const Evidence& evidence, const DecoderParams& params)
{
    const auto& range = evidence.logitRange;
    // The limits are compared exactly, without a tolerance, because the set's tables hold for one
    // range. The size is tested first, so a short list is never indexed.
    if (range.size() == 2 && range[0] == params.zLo && range[1] == params.zHi)
        return;

    std::string numbers;
    for (std::size_t i = 0; i < range.size(); ++i)
        numbers += (i == 0 ? "" : ", ") + py_repr (range[i]);
    throw std::invalid_argument ("The evidence was quantised over [" + numbers + "], but the parameter set '"
                                 + params.paramsId + "' has tables for [" + py_repr (params.zLo) + ", "
                                 + py_repr (params.zHi) + "].");
}
} // namespace

StageAResult prepare_and_decode_beats (const Evidence& evidence, const std::vector<Constraint>& constraints,
                                       const DecoderParams& params, const SearchReuse& reuse)
{
    params.check();
    require_range (evidence, params);
    const auto split = split_constraints (constraints);

    const auto& full = evidence.onset.full.data.bytes;
    // The view holds a pointer into the evidence's bytes, so the evidence must stay alive and
    // unchanged until the decode returns.
    const OnsetCodes view { full.data(), static_cast<std::int64_t> (full.size()), evidence.onset.hop,
                            evidence.onset.sampleRate };
    return decode_beats (evidence.beat.bytes, evidence.fps, view, split, params, reuse);
}

BeatsAndSegments decode_stage_a (const Evidence& evidence, const std::vector<Constraint>& constraints,
                                 const DecoderParams& params, double duration, const OnsetCodes& full,
                                 const OnsetCodes& low, const SearchReuse& reuse)
{
    BeatsAndSegments stage { prepare_and_decode_beats (evidence, constraints, params, reuse), {}, {} };
    stage.beats = make_map_beats (stage, duration, params.delta_ev);

    std::vector<double> model_times;
    std::vector<double> times;
    std::vector<std::int64_t> starts;
    for (std::size_t i = 0; i < stage.beats.size(); ++i)
    {
        const auto& beat = stage.beats[i];
        // A beat without a model time is scored at its own time, which keeps model_times as long
        // as times.
        model_times.push_back (beat.tModel.value_or (beat.t));
        times.push_back (beat.t);
        if (stage.decoded_beats[i].segment_start)
            starts.push_back (static_cast<std::int64_t> (i));
    }

    const auto scores = downbeat_scores (model_times, stage.peaks, evidence.downbeat.bytes, params);
    stage.segments = make_bar_segments (times, starts, scores, params, &low, &full);
    // Segment positions are local: with first at 8, k = 2 reads decoded beat 10.
    for (auto& segment : stage.segments)
        for (std::size_t k = 0; k < segment.times.size(); ++k)
            segment.bridged.push_back (
                stage.decoded_beats[static_cast<std::size_t> (segment.first) + k].kind == beat_bridged ? 1 : 0);
    return stage;
}

} // namespace velmora
