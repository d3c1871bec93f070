#pragma once

// A thin owning layer over the ONNX Runtime objects the helper uses: every object is held by a
// unique pointer that releases it through the library's own release function, and every status
// the library returns becomes an exception carrying the library's message.

#include "worker/inference/ort_api.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace vm_worker
{

/** An object of the library, released by its release function. */
template <typename T>
using OrtOwned = std::unique_ptr<T, void (*) (T*) noexcept>;

/** Does nothing for a null status (success); otherwise releases it and throws
    std::runtime_error with ONNX Runtime's own message. */
void check_ort (const ort::Api& api, ort::Status* status);

/** One opened model: an environment, a session on the model file and a CPU memory
    description, held and released in that order. Runs may come from several threads at once:
    each builds its own values and uses the session only through the library's run call. */
class OnnxSession
{
public:
    /** Opens `model_file` with `intra_op_threads` threads for one run, one inter-op thread and
        sequential execution, the environment logging warnings under `log_id`.
        @throws std::runtime_error with the version problem of the process-wide binding when
        its version check has not passed, or with ONNX Runtime's message when the library
        refuses (for example a file that is not an ONNX model). */
    OnnxSession (const std::filesystem::path& model_file, unsigned intra_op_threads, const char* log_id);

    /** Runs the model on one 32-bit float input named `input_name` of the given shape, over
        `values` without a copy, and gives the values of each named output in order, as many as
        its shape holds.
        @throws std::runtime_error with ONNX Runtime's message when the run fails, or
        "The model's output " + name + " does not hold 32-bit floats." for an output of another
        element type. */
    [[nodiscard]] std::vector<std::vector<float>> run (const char* input_name, std::span<const float> values,
                                                       std::span<const std::int64_t> shape,
                                                       std::span<const char* const> output_names) const;

private:
    const ort::Api* api;
    OrtOwned<ort::Env> env;
    OrtOwned<ort::Session> session;
    OrtOwned<ort::MemoryInfo> memory;
};

} // namespace vm_worker
