#pragma once

#include "core/json/json.h"
#include "core/params/decoder_params.h"

namespace velmora
{

/** The built-in set a fresh analysis is decoded with, chosen by the manifest's "views": absent
    means 1 view ("stage-ab-4"); 3 views give "stage-ab-6".
    @throws DecodeError (code "E_IO") "The manifest of the analysis says it has views other than 1
    or 3." unless "views" is absent or stored as the whole number 1 or 3 (3.0 is refused), and
    ParamsError when the built-in set cannot be had. */
[[nodiscard]] DecoderParams params_for_analysis (const Json& manifest);

} // namespace velmora
