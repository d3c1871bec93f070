#pragma once

#include <nlohmann/json.hpp>

namespace vm_worker
{

/** The version line, not written: "workerVer" (the core version + "+cpp"), "protocol" 1,
    "frontendVer" "cfe3", "featuresVer" "cft5", "ortVersion" (what the loaded ONNX Runtime
    reports), "resampler" (libsoxr's version + " HQ"), "frontendVers" {"1":"cfe2","3":"cfe3"},
    "defaultViews" 3, in this order. Call only after ONNX Runtime's checks have passed. */
[[nodiscard]] nlohmann::ordered_json version_line();

/** The "--version" command: the version line and 0, or, when ONNX Runtime cannot be used, the
    error event "E_MODEL" with the reason and 1. Does not read standard input. */
[[nodiscard]] int print_version();

} // namespace vm_worker
