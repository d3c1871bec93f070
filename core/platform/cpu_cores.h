#pragma once

namespace velmora
{

/** The number of physical processor cores (hyper-threads of one core counted once), or 0 when
    it cannot be found out. Never throws. */
[[nodiscard]] int physical_core_count() noexcept;

/** The physical cores, counted only as far as the processors this process may run on (taskset
    and cpusets narrow them): at most usable_processor_count(), 0 when the cores cannot be found
    out. Never throws. */
[[nodiscard]] int usable_core_count() noexcept;

} // namespace velmora
