#include "core/params/params_of_map.h"

#include <exception>

namespace velmora
{

DecoderParams params_of_map (const BeatMap& map)
{
    const Json& stored = map.engine->params;
    if (stored.kind() == Json::Kind::object && stored.find ("schema") != nullptr)
    {
        try
        {
            return DecoderParams::from_json (stored);
        }
        catch (const std::exception&)
        {
            // A damaged stored set falls back to the default set, as a map without one does.
        }
    }
    return DecoderParams::builtin_full ("stage-ab-4");
}

} // namespace velmora
