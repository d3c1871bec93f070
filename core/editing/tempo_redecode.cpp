/*
 * Reads the bar decoder's parameter set from a map's engine, after making sure that the engine
 * names the full decoder.
 */
#include "core/editing/tempo_redecode.h"

#include <stdexcept>

namespace velmora
{

DecoderParams tempo_decoder_params (const BeatMap& map)
{
    const Json* decoder = map.engine->params.find ("decoder");
    // The order matters: the null test guards the dereference, and the kind test ensures that
    // as_text is asked only of a text value.
    if (decoder == nullptr || decoder->kind() != Json::Kind::text || decoder->as_text() != "full")
        throw std::invalid_argument (
            "This beat map was made by an older analysis without the bar decoder; Re-analyse the song first.");
    return DecoderParams::from_json (map.engine->params);
}

BeatMap redecode_for_tempo (const BeatMap&, const std::vector<Constraint>&, std::vector<std::string>&)
{
    // TODO: call the decoder's redecode_with_constraints once the decode driver exists.
    throw std::runtime_error ("This build of Velmora cannot re-fit a beat map to a tempo correction.");
}

} // namespace velmora
