/*
 * Runs the decoder's stages in one fixed order and gathers their output in a FullDecode. Beats are
 * decoded first, bars are fitted on their segments, and the regrid step may then replace the
 * beats, which forces a second bar decode. The bar shapes come last because they need the final
 * bars and segments. stage_a and stage_b always hold the current best decode, so the closing steps
 * do not care whether a regrid was kept.
 */
#include "core/decoder/decode_driver.h"

#include "core/bars/bar_shape.h"
#include "core/beatmap/evidence.h"
#include "core/decoder/map_bars.h"
#include "core/decoder/meter_ranges.h"
#include "core/decoder/onset_codes.h"
#include "core/decoder/regrid_step.h"
#include "core/params/decoder_params.h"

#include <algorithm>

namespace velmora
{
namespace
{
// The view points into the envelope's bytes and owns nothing, so the evidence must outlive it.
// Both envelopes take their hop and sample rate from evidence.onset.
OnsetCodes onset_view (const Evidence& evidence, const ScaledBytes& envelope)
{
    const auto& bytes = envelope.data.bytes;
    return { bytes.data(), static_cast<std::int64_t> (bytes.size()), evidence.onset.hop, evidence.onset.sampleRate };
}

MeterChoice evidence_meters (const Evidence& evidence)
{
    MeterChoice choice;
    choice.dominant = stored_meter (evidence.dominantMeter);
    for (const auto m : evidence.meterSet)
        choice.meters.push_back (stored_meter (m));
    return choice;
}

bool regrid_enabled (const DecoderParams& params)
{
    return params.decoder == "full" && params.regrid != 0;
}

// The regrid step numbers its constraints from 1; after the caller's they continue from the
// caller's largest id, so no id is given twice.
void append_regrid_constraints (std::vector<Constraint>& constraints, const std::vector<Constraint>& added,
                                std::int64_t largest_given_id)
{
    std::int64_t k = 0;
    for (auto c : added)
    {
        if (largest_given_id > 0)
        {
            // With a largest given id of 7, two added constraints become 8 and 9. With 0 they keep
            // the step's own numbers.
            ++k;
            c.id = largest_given_id + k;
            c.seq = largest_given_id + k;
        }
        constraints.push_back (std::move (c));
    }
}
} // namespace

FullDecode run_decoder (const Evidence& evidence, const DecoderParams& params, double duration,
                        const std::vector<Constraint>& constraints, bool use_evidence_meters,
                        const std::function<void()>& cancel, const std::optional<MeterChoice>& choice,
                        unsigned threads, const BeatSearchRecord* earlier)
{
    const OnsetCodes full = onset_view (evidence, evidence.onset.full);
    const OnsetCodes low = onset_view (evidence, evidence.onset.low);

    // Also passed to the first beat decode, since only a regrid has later decodes here that can
    // reuse its search.
    const bool may_regrid = ! use_evidence_meters && regrid_enabled (params);
    // The regrid step's decodes take the states of this first search where they agree with it,
    // and the relevel pass's those of the decode that comes out of the step.
    auto stage_a = decode_stage_a (evidence, constraints, params, duration, full, low, { earlier, may_regrid });

    FullDecode result;
    result.constraints = constraints;
    const auto ranges = meter_ranges (constraints);
    // The evidence's meters win over choice; when neither is there, the empty optional leaves the
    // bar stage to choose.
    const std::optional<MeterChoice> meters = use_evidence_meters ? std::optional (evidence_meters (evidence)) : choice;
    auto stage_b = decode_bars (stage_a.segments, params, meters, ranges, threads);

    if (may_regrid)
    {
        RegridResult regrid;
        if (auto regridded = regrid_step (evidence, params, duration, full, low, stage_a, stage_b, stage_a.segments, regrid,
                                          cancel, constraints, threads))
        {
            // The meters found by the first bar decode are handed over as the choice, so new beats
            // do not reopen the choice of meter.
            stage_b = decode_bars (regridded->segments, params, MeterChoice { stage_b.dominant_meter, stage_b.meters },
                                   ranges, threads);
            // A kept trial's own search is not kept; the first one serves the later re-fits.
            if (! regridded->search)
                regridded->search = stage_a.search;
            stage_a = std::move (*regridded);
        }
        std::int64_t largest = 0;
        for (const auto& c : constraints)
            largest = std::max (largest, c.id);
        append_regrid_constraints (result.constraints, regrid.constraints, largest);
        // Stored even when the step returned no new decode, so a caller can tell a regrid that
        // changed nothing from one that never ran.
        result.regrid = std::move (regrid);
    }

    const auto shapes = bar_shapes (stage_b.bars, stage_a.segments, params, full, low, threads);
    // Reads stage_a.beats and the joined constraints, so it has to come before the moves below.
    result.bars = bars_from_stage_b (stage_b, shapes, stage_a.beats, result.constraints, params);
    result.beats = std::move (stage_a.beats);
    result.segments = std::move (stage_a.segments);
    result.stageA = std::move (static_cast<StageAResult&> (stage_a));
    result.stageB = std::move (stage_b);
    return result;
}

} // namespace velmora
