#pragma once

// The last event of a command: its line decides the exit code as well as what the reader sees,
// so that an error line never goes out with the exit code of success.

#include <string_view>

#include <nlohmann/json.hpp>

namespace vm_worker
{

/** The exit code to end with after writing `line` as the final event: `chosen`, except that a
    success (0) becomes 1 when the line is the stand-in for an event that could not be written
    (unwritable_event_line), since the reader then sees an error event. */
[[nodiscard]] int final_exit_code (std::string_view line, int chosen) noexcept;

/** Serialises the final event once, writes that line to standard output and flushes it, and
    gives final_exit_code of the line and `chosen`. Called when no other thread writes events
    any more (every task of the command has ended); a write that fails is not reported. */
[[nodiscard]] int write_final_event (const nlohmann::ordered_json& event, int chosen);

} // namespace vm_worker
