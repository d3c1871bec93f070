/*
 * Turns the library's untyped function table into the typed Api struct. Each constant is the slot
 * of one function, and read_api pairs it with the field that receives it, while read_entry does
 * the copying. The compiler cannot notice a wrong pairing, because any slot fits any field, so
 * slot, field and signature have to be changed together. The highest slot read is 100, so the
 * table must hold at least 101 entries.
 */
#include "worker/inference/ort_api.h"

#include <cstring>

namespace vm_worker::ort
{
namespace
{

// Positions in the table, counted in pointers from its start.
constexpr std::size_t get_error_message_at = 2;
constexpr std::size_t create_env_at = 3;
// Gaps in the numbering are entries the helper does not use, yet they still count: slots 4 to 6
// lie between create_env and this one.
constexpr std::size_t create_session_at = 7;
constexpr std::size_t run_at = 9;
constexpr std::size_t create_session_options_at = 10;
constexpr std::size_t set_session_execution_mode_at = 13;
constexpr std::size_t set_intra_op_num_threads_at = 24;
constexpr std::size_t set_inter_op_num_threads_at = 25;
constexpr std::size_t create_tensor_with_data_at = 49;
constexpr std::size_t get_tensor_mutable_data_at = 51;
constexpr std::size_t get_tensor_element_type_at = 60;
constexpr std::size_t get_tensor_shape_element_count_at = 64;
constexpr std::size_t get_tensor_type_and_shape_at = 65;
constexpr std::size_t create_cpu_memory_info_at = 69;
// Apart from release_status, which check_ort calls itself, these release functions become the
// deleters of OrtOwned pointers.
constexpr std::size_t release_env_at = 92;
constexpr std::size_t release_status_at = 93;
constexpr std::size_t release_memory_info_at = 94;
constexpr std::size_t release_session_at = 95;
constexpr std::size_t release_value_at = 96;
constexpr std::size_t release_tensor_type_and_shape_info_at = 99;
constexpr std::size_t release_session_options_at = 100;

// Every entry of the table is a function pointer of the same size, so an entry is copied out
// by its byte offset into a pointer of the function's own type.
template <typename Function>
void read_entry (const void* table, std::size_t position, Function& out) noexcept
{
    // The offset below is counted in units of this size, so the build stops if a function pointer
    // type differs from the common size.
    static_assert (sizeof (Function) == sizeof (void (*)()));
    // With 8-byte pointers, position 7 copies bytes 56 to 63. Copying bytes avoids reading the
    // slot through a pointer of an unrelated type.
    std::memcpy (&out, static_cast<const unsigned char*> (table) + position * sizeof (Function), sizeof (Function));
}

} // namespace

Api read_api (const void* table) noexcept
{
    // The fields start uninitialised, so each one in Api needs its own line below; one left out
    // would hold an indeterminate pointer. The order of the lines does not matter.
    Api api;
    read_entry (table, get_error_message_at, api.get_error_message);
    read_entry (table, create_env_at, api.create_env);
    read_entry (table, create_session_at, api.create_session);
    read_entry (table, run_at, api.run);
    read_entry (table, create_session_options_at, api.create_session_options);
    read_entry (table, set_session_execution_mode_at, api.set_session_execution_mode);
    read_entry (table, set_intra_op_num_threads_at, api.set_intra_op_num_threads);
    read_entry (table, set_inter_op_num_threads_at, api.set_inter_op_num_threads);
    read_entry (table, create_tensor_with_data_at, api.create_tensor_with_data_as_ort_value);
    read_entry (table, get_tensor_mutable_data_at, api.get_tensor_mutable_data);
    read_entry (table, get_tensor_element_type_at, api.get_tensor_element_type);
    read_entry (table, get_tensor_shape_element_count_at, api.get_tensor_shape_element_count);
    read_entry (table, get_tensor_type_and_shape_at, api.get_tensor_type_and_shape);
    read_entry (table, create_cpu_memory_info_at, api.create_cpu_memory_info);
    read_entry (table, release_env_at, api.release_env);
    read_entry (table, release_status_at, api.release_status);
    read_entry (table, release_memory_info_at, api.release_memory_info);
    read_entry (table, release_session_at, api.release_session);
    read_entry (table, release_value_at, api.release_value);
    read_entry (table, release_tensor_type_and_shape_info_at, api.release_tensor_type_and_shape_info);
    read_entry (table, release_session_options_at, api.release_session_options);
    // The result holds copies of the pointers, but the functions themselves live in the library,
    // which must stay loaded while they are used.
    return api;
}

} // namespace vm_worker::ort
