#pragma once

namespace vm_worker
{

/** Flushes standard output, then standard error, and ends the process at once with `status`:
    no static destructors, no exit handlers, no waiting for other threads (the standard-input
    watcher may still be blocked in a read). Every command of the program ends through it. */
[[noreturn]] void exit_now (int status) noexcept;

} // namespace vm_worker
