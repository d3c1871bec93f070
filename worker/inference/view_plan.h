#pragma once

// How many of an analysis's views of the song run at the same time and with how many threads
// each: views run together only when the machine has the cores and the memory for them.

#include <cstdint>
#include <optional>

namespace velmora
{

/** How the views of one analysis run. */
struct ViewPlan
{
    /** Views running at the same time: all of them, or 1 (one after another). */
    std::uint64_t views_at_once = 1;
    /** ONNX Runtime's intra-op threads for each view's runs. */
    std::uint32_t threads_per_view = 1;
};

/** Free physical memory each view that runs beside others needs: 1.25 GiB. */
inline constexpr std::uint64_t memory_per_view_bytes = 1'342'177'280;

/** The plan for `views` views with `threads` threads asked for (0 counts as 1) on a machine of
    `physical_cores` physical cores (0 when unknown) and `free_memory_bytes` of free physical
    memory (none when unknown). All views run together when V - 1 + threads per view fits
    within max(threads per view, cores / 2) and the memory, when known, holds 1.25 GiB a view;
    otherwise one after another. Never throws. */
[[nodiscard]] ViewPlan plan_views (std::uint64_t views, std::uint32_t threads, std::uint32_t physical_cores,
                                   std::optional<std::uint64_t> free_memory_bytes) noexcept;

/** The address space one more running thread may take: its stack and the allocator's arena it
    may open, 72 MiB. */
inline constexpr std::uint64_t memory_per_thread_bytes = std::uint64_t { 72 } << 20;

/** `plan` with its threads per view lowered, to at least 1, so that the threads its views run on
    at once (a caller's thread per view beside the library's pool) take at most half of
    `room_bytes`, the memory the process can still be given: a model whose threads cannot all
    be made is never opened with them. Never throws. */
[[nodiscard]] ViewPlan threads_within_memory (ViewPlan plan, std::uint64_t room_bytes) noexcept;

} // namespace velmora

namespace vm_worker
{

/** The thread count used when a request asks for 0: half the physical cores (half the hardware
    threads when the core count is unknown or implausible), each counted only as far as the
    processors the process may run on, at least 1 and at most 4. */
[[nodiscard]] unsigned default_threads() noexcept;

/** default_threads on a machine of `hardware_threads` hardware threads (0 when unknown, counted
    as 1) and `physical_cores` physical cores (0 or less when unknown): with P the cores, or
    max(1, hardware threads / 2) when they are unknown or more than the hardware threads,
    min(4, max(1, P / 2)). */
[[nodiscard]] unsigned default_threads (unsigned hardware_threads, int physical_cores) noexcept;

/** The physical memory the system reports as available (MemAvailable of /proc/meminfo), in
    bytes; none when it does not answer. */
[[nodiscard]] std::optional<std::uint64_t> free_physical_memory();

} // namespace vm_worker
