/*
 * Collects the versions of the worker and its libraries in one JSON object and writes it as the
 * final event. print_version asks for ONNX Runtime's problem first, because version_line queries
 * the loaded library.
 */
#include "worker/commands/version_line.h"

#include "core/analysis/analysis_folder.h"
#include "worker/cache/result_files.h"
#include "worker/commands/final_event.h"
#include "worker/inference/onnx_runtime_loader.h"
#include "worker/prep/soxr_resampler.h"
#include "worker/protocol/events.h"

namespace vm_worker
{

nlohmann::ordered_json version_line()
{
    // An ordered_json keeps the order of insertion, so the order of these assignments is the order
    // in the printed line.
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["workerVer"] = worker_version();
    line["protocol"] = 1;
    line["frontendVer"] = velmora::frontend_version (3);
    line["featuresVer"] = "cft5";
    line["ortVersion"] = loaded_onnx_version();
    line["resampler"] = SoxrResampler().name();
    nlohmann::ordered_json versions = nlohmann::ordered_json::object();
    // Each key is the argument of its call as text; "3" therefore repeats frontendVer.
    versions["1"] = velmora::frontend_version (1);
    versions["3"] = velmora::frontend_version (3);
    line["frontendVers"] = std::move (versions);
    line["defaultViews"] = 3;
    return line;
}

int print_version()
{
    if (auto problem = onnx_runtime_problem())
        return write_final_event (error_event ("E_MODEL", *problem), 1);
    return write_final_event (version_line(), 0);
}

} // namespace vm_worker
