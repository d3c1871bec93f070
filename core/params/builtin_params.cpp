/*
 * Turns the name of an embedded parameter set into a checked DecoderParams. The name is looked up
 * among the embedded texts, the text is parsed as JSON, and from_json builds the set, whose own id
 * must match the name. A separate mapping picks the set name for a view count.
 */
#include "core/params/builtin_params.h"

#include "core/json/json_error.h"
#include "core/params/decoder_params.h"

#include <string>

namespace velmora
{

std::optional<std::string_view> builtin_params_text (std::string_view name) noexcept
{
    // The result is a view of the entry's own bytes; the text is not copied.
    for (const auto& entry : builtin_params_texts())
        if (entry.name == name)
            return entry.text();
    return std::nullopt;
}

DecoderParams DecoderParams::builtin (std::string_view name)
{
    const std::string quoted = "'" + std::string (name) + "'";
    const auto text = builtin_params_text (name);
    if (! text)
        throw ParamsError ("There is no parameter set " + quoted + ".");

    Json document;
    try
    {
        document = Json::parse (*text, 65);
    }
    catch (const JsonError& e)
    {
        // Only JSON faults are reworded here; a ParamsError from from_json below passes through
        // unchanged.
        throw ParamsError ("The parameter set " + quoted + " is not valid JSON (" + e.what() + ").");
    }

    auto set = from_json (document);
    if (set.paramsId != name)
        throw ParamsError ("The file of the parameter set " + quoted + " holds the parameter set '" + set.paramsId + "'.");
    return set;
}

DecoderParams DecoderParams::builtin_full (std::string_view name)
{
    auto set = builtin (name);
    if (set.decoder != "full")
        throw ParamsError ("The parameter set '" + std::string (name)
                           + "' holds Stage A only; the full decoder needs a set of kind 'full'.");
    return set;
}

std::string params_id_for_views (std::int64_t views)
{
    if (views == 1)
        return "stage-ab-4";
    if (views == 3)
        return "stage-ab-6";
    throw ParamsError ("An analysis has 1 or 3 views, not " + std::to_string (views) + ".");
}

} // namespace velmora
