#include "core/threads/usable_processors.h"

#include <sched.h>

#include <cerrno>
#include <thread>

namespace velmora
{

unsigned usable_processor_count() noexcept
{
    // The mask grows until it holds every processor the kernel knows (EINVAL while too small),
    // so machines with more than CPU_SETSIZE processors are counted whole.
    for (int size = CPU_SETSIZE; size <= (1 << 20); size *= 2)
    {
        cpu_set_t* set = CPU_ALLOC (size);
        if (set == nullptr)
            break;
        const std::size_t bytes = CPU_ALLOC_SIZE (size);
        CPU_ZERO_S (bytes, set);
        const bool read = ::sched_getaffinity (0, bytes, set) == 0;
        const int error = errno;
        const int count = read ? CPU_COUNT_S (bytes, set) : 0;
        CPU_FREE (set);
        if (read)
            return count > 0 ? static_cast<unsigned> (count) : 1U;
        if (error != EINVAL)
            break;
    }
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1U;
}

} // namespace velmora
