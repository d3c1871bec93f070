#pragma once

// A result reaches its place in the cache only by renaming its complete staging folder there,
// so a reader never meets a half-written result.

#include "core/json/json.h"

#include <filesystem>
#include <functional>
#include <optional>


namespace vm_worker
{

/** Decides whether the manifest of a folder found at the target (read_cached_manifest) serves
    the request (features_usable or vocals_usable, bound to the request). */
using UsableCheck = std::function<bool (const std::optional<velmora::Json>& manifest)>;

/** Moves the complete result in `staging` (a folder in the cache's "tmp") to `target` and gives
    the folder that holds the result afterwards. Up to 7 attempts, after waits of 0, 50, 100, 200,
    400, 800 and 1600 ms: a target that passes `usable` wins and the staging folder is dropped; a
    target that does not is moved aside into "tmp" as "stale-<unique name>" (and removed once the
    staging folder is in place); then the staging folder is renamed onto the target. When every
    attempt fails, gives the target if it is usable by then, else `staging`, which still holds a
    complete result. Failures to remove folders are ignored.
    @throws std::filesystem::filesystem_error when the target's parent folder cannot be made. */
[[nodiscard]] std::filesystem::path publish_result (const std::filesystem::path& staging,
                                                    const std::filesystem::path& target,
                                                    const UsableCheck& usable);

} // namespace vm_worker
