/*
 * Runs the decoder again on what a map already stores and builds a new map from the outcome. The
 * stored parameter set is checked first, the decode follows, ids are carried over into its beats
 * and bars, and then the map is assembled from it. The old map is only read; lists that change are
 * replaced by new objects.
 */
#include "core/decoder/redecode.h"

#include "core/decoder/decode_driver.h"
#include "core/decoder/id_carry.h"
#include "core/decoder/map_renumbering.h"
#include "core/decoder/tempo_segments.h"

#include <memory>
#include <stdexcept>

namespace velmora
{

DecoderParams full_params_of_map (const BeatMap& map)
{
    const Json& params = map.engine->params;
    const Json* decoder = params.find ("decoder");
    if (decoder == nullptr || decoder->kind() != Json::Kind::text || decoder->as_text() != "full")
        throw std::invalid_argument (
            "This beat map was made by an older analysis without the bar decoder; Re-analyse the song first.");
    return DecoderParams::from_json (params);
}

BeatMap redecode_with_constraints (const BeatMap& map, const std::vector<Constraint>& constraints,
                                   std::vector<std::string>* warnings, const BeatSearchRecord* earlier)
{
    const auto params = full_params_of_map (map);
    auto decode = run_decoder (*map.evidence, params, map.source.durationSec, constraints, true, {}, std::nullopt, 1,
                               earlier);
    if (warnings != nullptr)
        warnings->insert (warnings->end(), decode.stageA.warnings.begin(), decode.stageA.warnings.end());

    // The ids must be settled in the decode before apply_decode copies its beats and bars into the
    // new map's lists.
    carry_ids (*map.beats, decode.beats, decode.bars, *map.bars, map.nextIds.beats, map.nextIds.bars,
               pin_times (map.constraints), pin_times (constraints));
    return apply_decode (map, decode);
}

BeatMap apply_decode (const BeatMap& old_map, const FullDecode& decode)
{
    BeatMap map = old_map;
    map.beats = std::make_shared<const std::vector<Beat>> (decode.beats);
    map.bars = std::make_shared<const std::vector<Bar>> (decode.bars);
    map.constraints = decode.constraints;

    auto tempo = std::make_shared<Tempo>();
    tempo->mode = old_map.tempo->mode;
    tempo->modeSrc = old_map.tempo->modeSrc;
    tempo->extras = old_map.tempo->extras;
    // The segments are made from the new map, so its beats, bars and constraints have to be in
    // place by now.
    tempo->segments = tempo_segments_of (map);
    map.tempo = std::move (tempo);

    refresh_positions (map);

    map.raise_next_ids();
    return map;
}

} // namespace velmora
