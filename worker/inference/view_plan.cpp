#include "worker/inference/view_plan.h"

#include "core/platform/cpu_cores.h"
#include "core/threads/usable_processors.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace velmora
{

ViewPlan plan_views (std::uint64_t views, std::uint32_t threads, std::uint32_t physical_cores,
                     std::optional<std::uint64_t> free_memory_bytes) noexcept
{
    ViewPlan plan;
    plan.threads_per_view = std::max<std::uint32_t> (threads, 1);
    if (views <= 1)
        return plan;

    const std::uint64_t limit = std::max<std::uint64_t> (plan.threads_per_view, physical_cores / 2);
    // need = views - 1 + threads per view, compared without the sum so that it cannot wrap.
    const bool cores_enough = views - 1 <= limit - plan.threads_per_view;
    const bool memory_enough = ! free_memory_bytes || *free_memory_bytes / memory_per_view_bytes >= views;
    if (cores_enough && memory_enough)
        plan.views_at_once = views;
    return plan;
}

ViewPlan threads_within_memory (ViewPlan plan, std::uint64_t room_bytes) noexcept
{
    const std::uint64_t threads = room_bytes / 2 / memory_per_thread_bytes;
    const std::uint64_t callers = std::max<std::uint64_t> (plan.views_at_once, 1);
    const std::uint64_t pool = threads > callers ? threads - callers + 1 : 1;
    plan.threads_per_view = static_cast<std::uint32_t> (std::clamp<std::uint64_t> (pool, 1, std::max<std::uint32_t> (plan.threads_per_view, 1)));
    return plan;
}

} // namespace velmora

namespace vm_worker
{

unsigned default_threads() noexcept
{
    // Under taskset or a cpuset the machine's cores are more than the process may run on.
    return default_threads (velmora::usable_processor_count(), velmora::usable_core_count());
}

unsigned default_threads (unsigned hardware_threads, int physical_cores) noexcept
{
    const unsigned logical = std::max (hardware_threads, 1u);
    unsigned physical = physical_cores > 0 ? static_cast<unsigned> (physical_cores) : 0;
    if (physical == 0 || physical > logical)
        physical = std::max (1u, logical / 2);
    return std::min (4u, std::max (1u, physical / 2));
}

std::optional<std::uint64_t> free_physical_memory()
{
    // Some lines of the file carry no unit, so it is read a line at a time.
    std::ifstream meminfo ("/proc/meminfo");
    std::string line;
    while (std::getline (meminfo, line))
    {
        std::istringstream fields (line);
        std::string key;
        std::uint64_t kib = 0;
        std::string unit;
        if (! (fields >> key) || key != "MemAvailable:")
            continue;
        if (! (fields >> kib >> unit) || unit != "kB" || kib > std::numeric_limits<std::uint64_t>::max() / 1024)
            return std::nullopt;
        return kib * 1024;
    }
    return std::nullopt;
}

} // namespace vm_worker
