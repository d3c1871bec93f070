/*
 * Builds the paths of the beat model and the singing model from a request without touching the
 * disk. Both take their folder from models_folder, but only the beat model's name depends on the
 * model word, so a bad word stops model_file and not vocal_model_file.
 */
#include "worker/analysis/model_files.h"

#include "core/platform/environment.h"
#include "worker/cache/process_checks.h"
#include "worker/protocol/protocol_errors.h"

namespace vm_worker
{

std::filesystem::path model_file_name (const std::string& model)
{
    if (model == "full")
        return "beat_this-final0.onnx";
    if (model == "small")
        return "beat_this-small0.onnx";
    if (model == "dsp")
        throw AnalysisError ("E_MODEL", "The analysis without a model (\"dsp\") is not built yet.");
    throw AnalysisError ("E_REQUEST", "\"model\" must be \"full\", \"small\" or \"dsp\".");
}

std::filesystem::path models_folder (const Request& request)
{
    if (request.modelDir)
        return *request.modelDir;
    if (const auto models = velmora::get_env ("VELMORA_MODELS"))
        return std::filesystem::path (*models);
    if (const auto data = velmora::get_env ("VELMORA_DATA"))
        return std::filesystem::path (*data) / "models";
    return program_folder() / "models";
}

std::filesystem::path model_file (const Request& request)
{
    // Named first, so a refused model word throws before the environment is read. With only
    // VELMORA_DATA set to /d, "small" gives /d/models/beat_this-small0.onnx.
    const std::filesystem::path name = model_file_name (request.model);
    return models_folder (request) / name;
}

std::filesystem::path vocal_model_file (const Request& request)
{
    return models_folder (request) / "fireredvad_aed_fbank.onnx";
}

} // namespace vm_worker
