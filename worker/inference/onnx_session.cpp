/*
 * Opens a model file through the installed ONNX Runtime table and runs it on float tensors,
 * turning each failed call into an exception. The constructor settles the version question, then
 * creates the environment, memory description, options and session, giving each an owner as soon
 * as it exists. A run lends the caller's values to the library as an input tensor, takes ownership
 * of the outputs and copies them into plain vectors, so no library object outlives the call.
 */
#include "worker/inference/onnx_session.h"

#include "core/platform/paths.h"
#include "worker/inference/onnx_runtime_loader.h"

#include <stdexcept>
#include <string>

namespace vm_worker
{

void check_ort (const ort::Api& api, ort::Status* status)
{
    if (status == nullptr)
        return;
    const char* message = api.get_error_message (status);
    // The text belongs to the status, so it is copied before the release; the pointer would dangle
    // afterwards.
    std::string text = message != nullptr ? message : "ONNX Runtime gave no reason.";
    api.release_status (status);
    throw std::runtime_error (text);
}

OnnxSession::OnnxSession (const std::filesystem::path& model_file, unsigned intra_op_threads, const char* log_id)
    : api (nullptr), env (nullptr, nullptr), session (nullptr, nullptr), memory (nullptr, nullptr)
{
    // This question must come before onnx_api, which ends the process when no table is installed.
    // A wrong library version thus becomes an exception, while a library that was never loaded
    // still stops the program here.
    if (auto problem = onnx_version_problem())
        throw std::runtime_error (*problem);
    api = &onnx_api();
    const ort::Api& ort = *api;

    ort::Env* new_env = nullptr;
    check_ort (ort, ort.create_env (ort::logging_level_warning, log_id, &new_env));
    // The members begin with a null release function, which unique_ptr never calls for a null
    // pointer; move assignment brings in the real one. From here on, a throw in a later step
    // releases what already exists.
    env = OrtOwned<ort::Env> (new_env, ort.release_env);

    ort::MemoryInfo* new_memory = nullptr;
    check_ort (ort, ort.create_cpu_memory_info (ort::allocator_arena, ort::memory_type_default, &new_memory));
    memory = OrtOwned<ort::MemoryInfo> (new_memory, ort.release_memory_info);

    ort::SessionOptions* new_options = nullptr;
    check_ort (ort, ort.create_session_options (&new_options));
    // The options are needed only to create the session, so they stay local and are released when
    // the constructor ends.
    const OrtOwned<ort::SessionOptions> options (new_options, ort.release_session_options);
    check_ort (ort, ort.set_intra_op_num_threads (options.get(), static_cast<int> (intra_op_threads)));
    check_ort (ort, ort.set_inter_op_num_threads (options.get(), 1));
    check_ort (ort, ort.set_session_execution_mode (options.get(), ort::execution_mode_sequential));

    const auto file = velmora::long_path (model_file, 0);
    ort::Session* new_session = nullptr;
    check_ort (ort, ort.create_session (env.get(), file.c_str(), options.get(), &new_session));
    session = OrtOwned<ort::Session> (new_session, ort.release_session);
}

std::vector<std::vector<float>> OnnxSession::run (const char* input_name, std::span<const float> values,
                                                  std::span<const std::int64_t> shape,
                                                  std::span<const char* const> output_names) const
{
    const ort::Api& ort = *api;

    // The library only reads an input tensor, so handing it the caller's memory is safe.
    ort::Value* new_input = nullptr;
    // The size is in bytes, not values. The tensor borrows the caller's memory, which must
    // therefore stay alive and unchanged until the run is over.
    check_ort (ort, ort.create_tensor_with_data_as_ort_value (
                        memory.get(), const_cast<float*> (values.data()), values.size() * sizeof (float),
                        shape.data(), shape.size(), ort::element_type_float, &new_input));
    const OrtOwned<ort::Value> input (new_input, ort.release_value);

    // Null entries ask the library to allocate the outputs itself, so their sizes need not be
    // known beforehand.
    std::vector<ort::Value*> raw_outputs (output_names.size(), nullptr);
    const ort::Value* inputs[] = { input.get() };
    ort::Status* status = ort.run (session.get(), nullptr, &input_name, inputs, 1, output_names.data(),
                                   output_names.size(), raw_outputs.data());
    // Every output gets its owner before the status is checked, otherwise the throw would leak any
    // the library had already filled in. Entries left null after a failure release nothing.
    std::vector<OrtOwned<ort::Value>> outputs;
    for (auto* raw : raw_outputs)
        outputs.emplace_back (raw, ort.release_value);
    check_ort (ort, status);

    std::vector<std::vector<float>> result;
    for (std::size_t i = 0; i < outputs.size(); ++i)
    {
        ort::TensorTypeAndShapeInfo* new_info = nullptr;
        check_ort (ort, ort.get_tensor_type_and_shape (outputs[i].get(), &new_info));
        const OrtOwned<ort::TensorTypeAndShapeInfo> info (new_info, ort.release_tensor_type_and_shape_info);
        int element_type = 0;
        check_ort (ort, ort.get_tensor_element_type (info.get(), &element_type));
        // Reading another element type as floats would read past the end of a narrower one.
        if (element_type != ort::element_type_float)
            throw std::runtime_error (std::string ("The model's output ") + output_names[i]
                                      + " does not hold 32-bit floats.");
        std::size_t count = 0;
        // The count is the product of all dimensions: a shape of [1, 4, 3] gives 12 floats.
        check_ort (ort, ort.get_tensor_shape_element_count (info.get(), &count));
        void* data = nullptr;
        check_ort (ort, ort.get_tensor_mutable_data (outputs[i].get(), &data));
        const auto* first = static_cast<const float*> (data);
        // The data lies inside the output value, which is released on return, so it has to be
        // copied out.
        result.emplace_back (first, first + count);
    }
    return result;
}

} // namespace vm_worker
