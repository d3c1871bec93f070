/*
 * Turns the manifest's "views" into the id of a built-in full parameter set and loads that set.
 */
#include "core/decoder/analysis_params.h"

#include "core/decoder/decode_error.h"

namespace velmora
{

DecoderParams params_for_analysis (const Json& manifest)
{
    std::int64_t views = 1;
    if (const Json* v = manifest.find ("views"))
    {
        // The kind is tested first, so as_int is reached only for a stored whole number.
        if (v->kind() != Json::Kind::whole || (v->as_int() != 1 && v->as_int() != 3))
            throw DecodeError ("E_IO", "The manifest of the analysis says it has views other than 1 or 3.");
        views = v->as_int();
    }
    return DecoderParams::builtin_full (params_id_for_views (views));
}

} // namespace velmora
