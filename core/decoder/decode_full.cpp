/*
 * Builds a complete beat map from a cached analysis, or decodes an existing map again under new
 * constraints. Both paths go through run_decoder, write the meters it settled on back into the
 * evidence, and then let the relevel pass replace the map when the parameters enable it. The first
 * path fills in identity, source and engine fields from the manifest and the caller; the second
 * starts from the map's own evidence, parameters and duration. The relevel pass borrows the beat
 * search held by the decode, so the decode must stay alive until that pass returns.
 */
#include "core/decoder/decode_full.h"

#include "core/decoder/decode_driver.h"
#include "core/decoder/identity_texts.h"
#include "core/decoder/make_evidence.h"
#include "core/decoder/manifest_fields.h"
#include "core/decoder/meter_ranges.h"
#include "core/decoder/redecode.h"
#include "core/decoder/relevel_pass.h"
#include "core/decoder/tempo_segments.h"
#include "core/hits/hit_picking.h"
#include "core/lanes/lane_params.h"
#include "core/version/version.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

namespace velmora
{
namespace
{

// Called before any other work, so a set of the wrong kind is refused before evidence is built.
void require_full (const DecoderParams& params)
{
    if (params.decoder != "full")
        throw ParamsError ("The parameter set '" + params.paramsId
                           + "' holds Stage A only; the full decode needs a set of kind 'full'.");
}

// Any numeric kind that a double can hold.
double manifest_number (const Json& manifest, std::string_view key)
{
    if (const Json* v = manifest.find (key))
    {
        const auto kind = v->kind();
        if (kind == Json::Kind::whole || kind == Json::Kind::big_whole || kind == Json::Kind::fraction)
        {
            // A number that does not fit a double sets lost and ends in the same error as an
            // absent key or a value of another kind.
            bool lost = false;
            const double d = v->as_number (lost);
            if (! lost)
                return d;
        }
    }
    manifest_missing (key, "number");
}

std::string manifest_text (const Json& manifest, std::string_view key)
{
    if (const Json* v = manifest.find (key); v != nullptr && v->kind() == Json::Kind::text)
        return v->as_text();
    manifest_missing (key, "text");
}

// The audio decoder's own word on its timing. Only a manifest that does not say (written
// before the flag existed) counts as verified; a member that is not true or false cannot vouch
// for the timing either.
bool manifest_timing_verified (const Json& manifest)
{
    const Json* v = manifest.find ("timingVerified");
    if (v == nullptr)
        return true;
    return v->kind() == Json::Kind::boolean && v->as_bool();
}

// The given text, or the default made only when it is needed.
template <typename MakeDefault>
std::string or_default (const std::string& text, MakeDefault make_default)
{
    // make_default is a callable and not a value, so no random id is drawn and no clock is read
    // when the caller supplied the text.
    return text.empty() ? std::string (make_default()) : text;
}

// The decoder counts meters in 32 bits and the evidence stores them in 64; stored_meter is used
// for the way back.
std::vector<std::int64_t> wide_meters (const std::vector<std::int32_t>& meters)
{
    return { meters.begin(), meters.end() };
}

} // namespace

DecodeResult decode_full (const CachedAnalysis& analysis, const AudioSource& audio, const DecoderParams& params,
                          const DecodeIdentity& identity, bool pick_hits_wanted, const std::function<void()>& cancel,
                          const std::vector<Constraint>& constraints, unsigned threads)
{
    require_full (params);
    // Stays empty when hits are not wanted or the analysis has no lanes, and the map then gets no
    // picked hits.
    std::optional<std::vector<LaneFileHits>> lanes;
    if (pick_hits_wanted && analysis.lanes.has_value())
        lanes = analysis.lanes;
    Evidence evidence = make_evidence (analysis, 4, params.zLo, params.zHi);

    const Json& manifest = analysis.manifest;
    const double duration = manifest_number (manifest, "durationSec");
    // The false and the nullopt together leave the meter to the bar stage; the evidence's own
    // meter fields are not used as the choice.
    FullDecode decode = run_decoder (evidence, params, duration, constraints, false, cancel, std::nullopt, threads);

    BeatMap map;

    // "refined" is added to the JSON copy that the map records; params itself goes on unchanged to
    // the relevel pass.
    Json engine_params = params.to_json();
    engine_params.set ("refined", Json (true));

    map.doc.docId = or_default (identity.docId, random_uuid);
    map.doc.revisionId = or_default (identity.revisionId, random_uuid);
    map.doc.modified = or_default (identity.modified, utc_now_text);
    map.doc.appVersion = or_default (identity.appVersion, library_version);

    map.source.path = audio.path;
    map.source.fileSha256 = audio.fileSha256;
    map.source.pcmSha256 = manifest_text_or_null (manifest, "pcmSha");
    map.source.durationSec = duration;
    map.source.sampleRate = manifest_whole_number (manifest, "sampleRate");
    map.source.channels = manifest_whole_number (manifest, "channels");
    map.source.decoder = manifest_text (manifest, "decoder");
    map.source.decoderOffsetSamples = manifest_whole_number (manifest, "decoderOffsetSamples");
    map.source.timingVerified = manifest_timing_verified (manifest);
    map.source.projectOffsetSec = 0.0;

    auto engine = std::make_shared<Engine>();
    engine->name = identity.engineName;
    engine->version = or_default (identity.engineVersion, library_version);
    engine->modelId = manifest_text_or_null (manifest, "modelId");
    engine->modelSha256 = manifest_text_or_null (manifest, "modelSha256");
    engine->frontendVer = manifest_text (manifest, "frontendVer");
    engine->featuresVer = manifest_text (manifest, "featuresVer");
    engine->paramsId = params.paramsId;
    engine->params = std::move (engine_params);
    map.engine = std::move (engine);

    // The meters are known only after the decode, and must be written before the evidence is moved
    // into a shared const object.
    evidence.dominantMeter = decode.stageB.dominant_meter;
    evidence.meterSet = wide_meters (decode.stageB.meters);
    map.evidence = std::make_shared<const Evidence> (std::move (evidence));

    map.beats = std::make_shared<const std::vector<Beat>> (std::move (decode.beats));
    map.bars = std::make_shared<const std::vector<Bar>> (std::move (decode.bars));
    map.constraints = std::move (decode.constraints);
    // Comes after beats, bars and constraints are in place, so that the ids they already use are
    // counted.
    map.raise_next_ids();

    auto tempo = std::make_shared<Tempo>();
    tempo->mode = "follow";
    tempo->modeSrc = "auto";
    // The segments are derived from the map itself, so the beats and bars must already be set.
    tempo->segments = tempo_segments_of (map);
    map.tempo = std::move (tempo);

    DecodeResult result;
    if (relevel_enabled (params))
    {
        RelevelReport report;
        // The search is lent as a plain pointer that decode still owns. The pass returns a whole
        // new map, which is why the hits wait until after it.
        map = relevel_map (map, params, report, cancel, decode.stageA.search.get(), threads);
        result.relevel = std::move (report);
    }

    // Hits are picked on the final grid, after any relevelling.
    if (lanes.has_value())
        map.lanes = std::make_shared<const Lanes> (pick_hits (*lanes, map, LaneParams {}));

    result.map = std::move (map);
    result.warnings = std::move (decode.stageA.warnings);
    result.regrid = std::move (decode.regrid);
    return result;
}

// Runs without cancellation and on the default thread count. The given map is left as it was;
// everything is written to copies.
DecodeResult redecode_tempo_ranges (const BeatMap& map, const std::vector<Constraint>& constraints)
{
    const DecoderParams params = full_params_of_map (map);
    // A copy, because the map's evidence is shared and the meter fields may be overwritten below.
    Evidence evidence = *map.evidence;

    std::optional<MeterChoice> choice;
    // Without meter ranges the old meters are dropped and choice stays empty, so the bar stage
    // picks afresh. With ranges the map's stored meters are kept as the choice: a map with
    // dominant meter 3 and set 3, 6 is decoded with exactly those outside what the ranges
    // themselves ask for.
    if (meter_ranges (constraints).empty())
    {
        evidence.dominantMeter = 4;
        evidence.meterSet = { 2, 3, 4, 5, 6, 7 };
    }
    else
    {
        MeterChoice kept;
        kept.dominant = stored_meter (map.evidence->dominantMeter);
        for (const auto m : map.evidence->meterSet)
            kept.meters.push_back (stored_meter (m));
        choice = std::move (kept);
    }

    FullDecode decode = run_decoder (evidence, params, map.source.durationSec, constraints, false, {}, choice);
    BeatMap result_map = apply_decode (map, decode);

    // apply_decode works from the original map, so the reset meters in the local evidence do not
    // reach the result. The shared evidence is copied once more to take the meters this decode
    // settled on.
    auto stored = std::make_shared<Evidence> (*result_map.evidence);
    stored->dominantMeter = decode.stageB.dominant_meter;
    stored->meterSet = wide_meters (decode.stageB.meters);
    result_map.evidence = std::move (stored);

    DecodeResult result;
    if (relevel_enabled (params))
    {
        RelevelReport report;
        // The empty function stands for no cancellation, and the search comes from this decode,
        // not from the one that first made the map.
        result_map = relevel_map (result_map, params, report, {}, decode.stageA.search.get());
        result.relevel = std::move (report);
    }
    result.map = std::move (result_map);
    result.warnings = std::move (decode.stageA.warnings);
    result.regrid = std::move (decode.regrid);
    return result;
}

} // namespace velmora
