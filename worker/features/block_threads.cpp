#include "worker/features/block_threads.h"

#include "core/platform/cpu_cores.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vm_worker
{

unsigned front_end_threads (unsigned requested) noexcept
{
    if (requested > 0)
        return requested;
    const int cores = velmora::physical_core_count();
    if (cores > 0)
        return static_cast<unsigned> (cores);
    return std::max (std::thread::hardware_concurrency(), 1u);
}

void for_each_block (std::size_t block_count, unsigned threads,
                     const std::function<void (std::size_t block, unsigned worker)>& work)
{
    const auto workers = static_cast<unsigned> (std::min<std::size_t> (std::max (threads, 1u), block_count));
    if (workers <= 1)
    {
        for (std::size_t block = 0; block < block_count; ++block)
            work (block, 0);
        return;
    }

    std::atomic<std::size_t> next { 0 };
    std::atomic<bool> failed { false };
    std::mutex error_mutex;
    std::exception_ptr first_error;
    const auto run = [&] (unsigned worker) noexcept {
        try
        {
            for (std::size_t block = next++; block < block_count && ! failed; block = next++)
                work (block, worker);
        }
        catch (...)
        {
            const std::lock_guard lock (error_mutex);
            if (! first_error)
                first_error = std::current_exception();
            failed = true;
        }
    };

    std::vector<std::thread> pool;
    pool.reserve (workers - 1);
    for (unsigned worker = 1; worker < workers; ++worker)
    {
        try
        {
            pool.emplace_back (run, worker);
        }
        catch (const std::system_error&)
        {
            break; // the threads already started and this one share the blocks
        }
    }
    run (0);
    for (std::thread& thread : pool)
        thread.join();
    if (first_error)
        std::rethrow_exception (first_error);
}

} // namespace vm_worker
