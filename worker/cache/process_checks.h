#pragma once

#include <cstdint>
#include <filesystem>

namespace vm_worker
{

/** Whether a process with this id still runs. A process that exists but belongs to someone else
    counts as running; a zombie not yet reaped counts as running too. Ids that no process can
    have (0, or beyond the system's id range) give false. Never fails. */
[[nodiscard]] bool process_alive (std::uint32_t pid) noexcept;

/** This process's id. */
[[nodiscard]] std::uint32_t current_process_id() noexcept;

/** The folder of the running program, or the empty path when the system does not tell the
    program's path. */
[[nodiscard]] std::filesystem::path program_folder();

} // namespace vm_worker
