#pragma once

#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora
{

/** Which analysis engine, model and decoder parameter set made the map. */
struct Engine
{
    std::string name;                       ///< the analysis writes "libvelmora"
    std::string version;                    ///< the engine's version text
    std::optional<std::string> modelId;     ///< the neural model's id, from the analysis manifest
    std::optional<std::string> modelSha256; ///< that model's SHA-256
    std::string frontendVer;                ///< version of the analysis front end
    std::string featuresVer;                ///< version of the analysis features
    std::string paramsId;                   ///< name of the decoder parameter set used
    Json params = Json::object();           ///< that parameter set, an object kept as it stands
    KeptMembers extras;                     ///< members the reader did not consume

    /** "name", "version", "modelId", "modelSha256" (null when absent), "frontendVer",
        "featuresVer", "paramsId", "params", then extras. */
    [[nodiscard]] Json to_json() const;
};

/** Reads the document's "engine" (path "engine"); "params" must be an object and is kept
    unread. @throws SchemaError */
[[nodiscard]] Engine engine_from_json (Json value, std::string_view path);

/** Refuses params that are not an object, and texts (also inside params) or kept members that
    are not UTF-8. @throws SchemaError */
void check_writable (const Engine& engine, std::string_view path);

} // namespace velmora
