#include "worker/features/block_threads.h"

#include "core/platform/cpu_cores.h"
#include "core/threads/shared_work.h"
#include "core/threads/usable_processors.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <vector>

namespace vm_worker
{

unsigned front_end_threads (unsigned requested) noexcept
{
    if (requested > 0)
        return requested;
    const int cores = velmora::usable_core_count();
    return cores > 0 ? static_cast<unsigned> (cores) : velmora::usable_processor_count();
}

void for_each_block (std::size_t block_count, unsigned threads,
                     const std::function<void (std::size_t block, unsigned worker)>& work)
{
    const auto workers = static_cast<unsigned> (std::min<std::size_t> (std::max (threads, 1u), block_count));

    // The shared work's items are the workers, each taking blocks as it comes free. A worker
    // takes its blocks in ascending order and ends at its first failure, and every block below
    // a failed one was taken before it and runs to its end: the lowest failed block is the one
    // a single thread doing the blocks in order would have met.
    struct Failure
    {
        std::size_t block = std::numeric_limits<std::size_t>::max();
        std::exception_ptr error;
    };
    std::vector<Failure> failures (workers);
    std::atomic<std::size_t> next { 0 };
    std::atomic<bool> failed { false };
    velmora::share_work (workers, workers, [&] (std::size_t worker) {
        for (std::size_t block = next++; block < block_count && ! failed; block = next++)
        {
            try
            {
                work (block, static_cast<unsigned> (worker));
            }
            catch (...)
            {
                failures[worker] = { block, std::current_exception() };
                failed = true;
                return;
            }
        }
    });
    const auto first = std::min_element (failures.begin(), failures.end(),
                                         [] (const Failure& a, const Failure& b) { return a.block < b.block; });
    if (first != failures.end() && first->error)
        std::rethrow_exception (first->error);
}

} // namespace vm_worker
