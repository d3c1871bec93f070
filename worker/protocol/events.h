#pragma once

// Event lines on standard output: each one compact JSON object with its keys in insertion
// order, ended by a single line feed, written whole under the output lock so that lines from
// several threads never interleave.

#include <chrono>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vm_worker
{

/** The line written in place of an event that cannot be serialised, line feed included. */
inline constexpr std::string_view unwritable_event_line = "{\"ev\":\"error\",\"code\":\"E_IO\",\"msg\":\"An event could not be written.\"}\n";

/** The text of one event line: the object as compact JSON (no spaces, characters above U+007F
    as UTF-8, invalid UTF-8 in texts replaced by U+FFFD, doubles in their shortest round-trip
    form) followed by a line feed; unwritable_event_line when serialising fails. */
[[nodiscard]] std::string event_line (const nlohmann::ordered_json& event);

/** Writes event_line of the event to standard output with one write and flushes it, holding
    the output lock meanwhile. A failed write is not reported; SIGPIPE is ignored from the first
    call on, so a reader that went away never ends the program. Safe from any thread. */
void write_event (const nlohmann::ordered_json& event);

/** The error event {"ev":"error","code":<code>,"msg":<message>}, not written. */
[[nodiscard]] nlohmann::ordered_json error_event (std::string_view code, std::string_view message);

/** Writes the progress event {"ev":"progress","stage":<stage>,"pct":<percent>} at once. The
    progress callback of an analysis; safe from any thread. */
void emit_progress (std::string_view stage, int percent);

/** Seconds on the steady clock since `start`: whole nanoseconds divided by 1e9. */
[[nodiscard]] double seconds_since (std::chrono::steady_clock::time_point start);

} // namespace vm_worker
