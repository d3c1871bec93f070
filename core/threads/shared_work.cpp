#include "core/threads/shared_work.h"

#include "core/threads/usable_processors.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

namespace velmora
{

void share_work (std::size_t count, unsigned threads, const std::function<void (std::size_t)>& work,
                 const std::function<void()>& before_each)
{
    const std::size_t wanted = count < 2 || threads < 2 ? 1 : std::min<std::size_t> ({ threads, count, usable_processor_count() });
    if (wanted == 1)
    {
        for (std::size_t k = 0; k < count; ++k)
        {
            if (before_each)
                before_each();
            work (k);
        }
        return;
    }

    // Each thread ends at its first failure, which is its lowest, since it takes items in
    // ascending order; every item below a failed one was taken before it and runs to its end,
    // so the lowest of these is the first failure of the items in order.
    struct Failure
    {
        std::size_t item = std::numeric_limits<std::size_t>::max();
        std::exception_ptr error;
    };
    std::vector<Failure> failures (wanted);
    std::vector<std::thread> helpers;
    helpers.reserve (wanted - 1);
    std::atomic<std::size_t> next { 0 };
    std::atomic<bool> stop { false };

    const auto take_items = [&] (std::size_t worker) noexcept {
        while (! stop.load())
        {
            const std::size_t k = next.fetch_add (1);
            if (k >= count)
                return;
            try
            {
                if (worker == 0 && before_each)
                    before_each();
                work (k);
            }
            catch (...)
            {
                failures[worker] = { k, std::current_exception() };
                stop.store (true);
                return;
            }
        }
    };

    for (std::size_t worker = 1; worker < wanted; ++worker)
    {
        try
        {
            helpers.emplace_back (take_items, worker);
        }
        catch (...)
        {
            break; // the room was reserved, so only the thread failed to start
        }
    }
    take_items (0);
    for (auto& helper : helpers)
        helper.join();

    const auto first = std::min_element (failures.begin(), failures.end(),
                                         [] (const Failure& a, const Failure& b) { return a.item < b.item; });
    if (first->error)
        std::rethrow_exception (first->error);
}

} // namespace velmora
