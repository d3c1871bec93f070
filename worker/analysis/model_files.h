#pragma once

// Where the model files of a request are: the request's own models folder, else the folder
// named by VELMORA_MODELS, else VELMORA_DATA's "models" folder, else the "models" folder beside
// the program. The models are not shipped with the program, so the user points at them.

#include "worker/protocol/request.h"

#include <filesystem>

namespace vm_worker
{

/** The beat model's file name: "beat_this-final0.onnx" for model "full", "beat_this-small0.onnx"
    for "small".
    @throws AnalysisError "E_MODEL" "The analysis without a model (\"dsp\") is not built yet."
            for "dsp", "E_REQUEST" "\"model\" must be \"full\", \"small\" or \"dsp\"." for any
            other word. */
[[nodiscard]] std::filesystem::path model_file_name (const std::string& model);

/** The folder the models of the request are looked for in: the request's modelDir; else the
    value of VELMORA_MODELS; else the value of VELMORA_DATA followed by "models"; else the
    program's own folder followed by "models". Nothing is checked on disk.
    @throws std::system_error when an environment value is not valid UTF-8. */
[[nodiscard]] std::filesystem::path models_folder (const Request& request);

/** The beat model file of the request: models_folder / model_file_name. Its existence is not
    checked here. @throws as model_file_name and models_folder. */
[[nodiscard]] std::filesystem::path model_file (const Request& request);

/** The singing model file: the beat model's folder (chosen as for model "full" when the
    request's model is neither "full" nor "small") followed by "fireredvad_aed_fbank.onnx".
    @throws as models_folder. */
[[nodiscard]] std::filesystem::path vocal_model_file (const Request& request);

} // namespace vm_worker
