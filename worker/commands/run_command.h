#pragma once

// The "run" command: one request line in, progress events while the analysis runs, exactly one
// final event (done or error) out. The application cancels by closing standard input.

namespace vm_worker
{

/** Runs one analysis request from standard input and gives the exit code: 0 after the done
    event, 2 after an "E_REQUEST" error event, 1 after any other error event. Standard input is
    watched from the moment the request has been checked: when it closes before the final
    event, the program writes "vm-worker: standard input was closed; stopping." to standard
    error and ends at once with exit code 1, without a final event. */
[[nodiscard]] int run();

/** Lowers this process's scheduling priority (to nice 10, never raising it); a refusal is
    ignored. */
void lower_priority() noexcept;

/** The standard-input watcher: reads standard input to its end, throwing the bytes away, then
    ends the process with exit code 1 unless the final event is already on its way. Runs on a
    detached thread of its own. */
void watch_stdin() noexcept;

} // namespace vm_worker
