#pragma once

#include "worker/protocol/report.h"
#include "worker/protocol/request.h"

#include <nlohmann/json.hpp>

namespace vm_worker
{

/** The done event of a finished analysis, not written. Members in this order: "ev" ("done"),
    "pcmSha", "analysisKey", "cacheDir" (UTF-8 text of the display form), "published",
    "requestId" (the request's, unchanged), "fileSha", "fromCache", "views", "viewsAtOnce",
    "seconds" (keys in ascending byte order), then "vocals" only when the report has a vocals
    part: "cacheDir", "published", "fromCache", "key", "modelSha256" when it has a folder, else
    the single member "missing".
    @throws std::system_error when a folder's name is not valid UTF-8. */
[[nodiscard]] nlohmann::ordered_json done_event (const Report& report, const Request& request);

} // namespace vm_worker
