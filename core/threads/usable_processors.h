#pragma once

namespace velmora
{

/** The processors this process may run on: those of its affinity mask (which taskset and
    cgroup cpusets narrow), else the machine's, at least 1. Never throws. */
[[nodiscard]] unsigned usable_processor_count() noexcept;

} // namespace velmora
