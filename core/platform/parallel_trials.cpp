/*
 * Shares numbered trials among helper threads and the calling thread through one atomic counter.
 * Each thread claims the next index until none is left or the stop flag is set, and a trial's
 * exception goes into the slot of its index.
 */
#include "core/platform/parallel_trials.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace velmora
{

std::vector<std::exception_ptr> run_trials (std::size_t count, unsigned threads,
                                            const std::function<void (std::size_t)>& trial,
                                            const std::function<void()>& before_each)
{
    std::vector<std::exception_ptr> failures (count);
    std::atomic<std::size_t> next { 0 };
    std::atomic<bool> stop { false };

    const auto take_trials = [&] (bool caller) {
        for (;;)
        {
            if (stop.load() || next.load() >= count)
                return;
            // Runs before an index is claimed, so a throw here leaves no claimed trial unrun.
            if (caller && before_each)
                before_each();
            const std::size_t k = next.fetch_add (1);
            if (k >= count)
                return;
            try
            {
                trial (k);
            }
            catch (...)
            {
                // An index is claimed by one thread only, so the slots need no lock.
                failures[k] = std::current_exception();
            }
        }
    };

    std::vector<std::thread> helpers;
    // With threads 0 and count 5 this is 1, so no helper starts.
    const auto wanted = std::min<std::size_t> (std::max (threads, 1U), count);
    for (std::size_t t = 1; t < wanted; ++t)
    {
        try
        {
            helpers.emplace_back (take_trials, false);
        }
        catch (const std::system_error&)
        {
            break; // the threads that did start share the trials
        }
    }

    std::exception_ptr cancelled;
    try
    {
        take_trials (true);
    }
    catch (...)
    {
        cancelled = std::current_exception();
        stop.store (true);
    }
    // The helpers use this function's locals by reference, so they must be joined before it
    // returns or rethrows.
    for (auto& helper : helpers)
        helper.join();
    if (cancelled)
        std::rethrow_exception (cancelled);
    return failures;
}

} // namespace velmora
