#pragma once

// The few functions of ONNX Runtime's C interface that the helper uses, declared here because
// no package carries the interface's own header. The interface is a table of function pointers
// whose order never changes between versions (new functions are only appended), handed out by
// OrtGetApiBase for a requested table version; each function below is read from its fixed
// position in the table of version 30. A run of a real model in the tests is the check that
// the positions and signatures are right: a wrong one shows at once.

#include <cstddef>
#include <cstdint>

namespace vm_worker::ort
{

// Opaque objects of the library; only pointers to them are ever held.
struct Env;
struct Status;
struct MemoryInfo;
struct Session;
struct SessionOptions;
struct RunOptions;
struct Value;
struct TensorTypeAndShapeInfo;

/** What OrtGetApiBase returns: the table for a version, then the library's version text. */
struct ApiBase
{
    const void* (*get_api) (std::uint32_t version) noexcept;
    const char* (*get_version_string)() noexcept;
};

/** The type of the library's one exported entry, OrtGetApiBase. */
using GetApiBaseFunction = const ApiBase* (*) () noexcept;

/** The table version the helper is written against. */
inline constexpr std::uint32_t api_version = 30;

// Enumeration values of the interface that the helper passes.
inline constexpr int logging_level_warning = 2;
inline constexpr int execution_mode_sequential = 0;
inline constexpr int allocator_arena = 1;
inline constexpr int memory_type_default = 0;
inline constexpr int element_type_float = 1;

/** The functions the helper calls. Every one returning a Status gives null for success and
    otherwise a status the caller must release. */
struct Api
{
    const char* (*get_error_message) (const Status* status) noexcept;
    Status* (*create_env) (int logging_level, const char* log_id, Env** out) noexcept;
    Status* (*create_session) (const Env* env, const char* model_path, const SessionOptions* options,
                               Session** out) noexcept;
    Status* (*run) (Session* session, const RunOptions* options, const char* const* input_names,
                    const Value* const* inputs, std::size_t input_count, const char* const* output_names,
                    std::size_t output_count, Value** outputs) noexcept;
    Status* (*create_session_options) (SessionOptions** out) noexcept;
    Status* (*set_session_execution_mode) (SessionOptions* options, int mode) noexcept;
    Status* (*set_intra_op_num_threads) (SessionOptions* options, int threads) noexcept;
    Status* (*set_inter_op_num_threads) (SessionOptions* options, int threads) noexcept;
    Status* (*create_tensor_with_data_as_ort_value) (const MemoryInfo* info, void* data, std::size_t data_bytes,
                                                     const std::int64_t* shape, std::size_t shape_length,
                                                     int element_type, Value** out) noexcept;
    Status* (*get_tensor_mutable_data) (Value* value, void** out) noexcept;
    Status* (*get_tensor_element_type) (const TensorTypeAndShapeInfo* info, int* out) noexcept;
    Status* (*get_tensor_shape_element_count) (const TensorTypeAndShapeInfo* info, std::size_t* out) noexcept;
    Status* (*get_tensor_type_and_shape) (const Value* value, TensorTypeAndShapeInfo** out) noexcept;
    Status* (*create_cpu_memory_info) (int allocator_type, int memory_type, MemoryInfo** out) noexcept;
    void (*release_env) (Env* env) noexcept;
    void (*release_status) (Status* status) noexcept;
    void (*release_memory_info) (MemoryInfo* info) noexcept;
    void (*release_session) (Session* session) noexcept;
    void (*release_value) (Value* value) noexcept;
    void (*release_tensor_type_and_shape_info) (TensorTypeAndShapeInfo* info) noexcept;
    void (*release_session_options) (SessionOptions* options) noexcept;
};

/** Reads the functions above out of a table of version 30 at their fixed positions.
    `table` must be what the library's get_api gave for version 30. */
[[nodiscard]] Api read_api (const void* table) noexcept;

} // namespace vm_worker::ort
