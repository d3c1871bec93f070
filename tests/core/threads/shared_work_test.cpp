/*
 * Runs share_work with varied item and thread counts, with failing items, cancellation and failing
 * allocations, and compares per-item counters with what the caller saw. The work callbacks write
 * only to atomics or to the slot of their own item, so the tests need no locks. The calling thread
 * reads the results after share_work has returned or thrown, which relies on the worker threads
 * being finished by then. The last tests check that the thread count respects the CPU affinity
 * mask of the process.
 */
#include "core/threads/shared_work.h"
#include "core/threads/usable_processors.h"

#include "tests/support/failing_allocations.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using velmora::share_work;

// Carries the index of the item that threw, so the catch block can tell which of several failures
// was passed on.
struct ItemFailed
{
    std::size_t item = 0;
};

/** What happened to each item of one run. */
struct Record
{
    // Both vectors get their final size here with counters at zero. Atomics can be neither copied
    // nor moved, so the vectors could not grow later.
    explicit Record (std::size_t count) : started (count), finished (count) {}

    std::vector<std::atomic<int>> started;
    std::vector<std::atomic<int>> finished;
};

TEST (SharedWork, EveryItemRunsOnceAndTheLowestFailureReachesTheCaller)
{
    struct Case
    {
        const char* name;
        std::size_t count;
        unsigned threads;
        // The order matters twice: binary_search needs it, and front() is taken as the lowest
        // failure.
        std::vector<std::size_t> failing; ///< ascending
    };
    const Case cases[] = {
        { "no work", 0, 4, {} },
        { "one item", 1, 4, {} },
        { "one item that fails", 1, 4, { 0 } },
        { "threads 0 counts as one", 5, 0, {} },
        { "more items than threads", 200, 3, {} },
        { "more threads than items", 3, 16, {} },
        { "the first item fails", 200, 4, { 0 } },
        { "the last item fails", 200, 4, { 199 } },
        { "several items fail", 200, 4, { 17, 18, 120, 199 } },
        { "several fail on one thread", 50, 1, { 3, 9 } },
    };
    for (const Case& c : cases)
    {
        Record record (c.count);
        std::atomic<bool> overlapped { false };
        // An item is marked as started before its work and as finished before it may throw, so a
        // failing item also ends with equal counters. A difference between the two would mean an
        // item was still in progress when the caller regained control.
        const auto work = [&] (std::size_t k) {
            // The increment returns the old value, so anything but 0 means the item had already
            // been handed out.
            if (record.started[k]++ != 0)
                overlapped = true;
            // A little work, so the threads share the items.
            volatile double sink = 0.0;
            // The volatile sink keeps the compiler from removing the loop.
            for (int i = 0; i < 2000; ++i)
                sink = sink + static_cast<double> (i) * static_cast<double> (k);
            ++record.finished[k];
            if (std::binary_search (c.failing.begin(), c.failing.end(), k))
                throw ItemFailed { k };
        };
        // Stays empty when share_work returns normally, which separates "no failure" from a
        // failure of item 0.
        std::optional<std::size_t> thrown;
        try
        {
            share_work (c.count, c.threads, work);
        }
        catch (const ItemFailed& failure)
        {
            thrown = failure.item;
            // Every thread has been joined: nothing is still running.
            for (std::size_t k = 0; k < c.count; ++k)
                EXPECT_EQ (record.started[k].load(), record.finished[k].load()) << c.name << ", item " << k;
        }
        EXPECT_FALSE (overlapped.load()) << c.name << ": an item ran twice";
        if (c.failing.empty())
        {
            EXPECT_FALSE (thrown.has_value()) << c.name;
            for (std::size_t k = 0; k < c.count; ++k)
                EXPECT_EQ (record.finished[k].load(), 1) << c.name << ", item " << k;
            continue;
        }
        ASSERT_TRUE (thrown.has_value()) << c.name;
        // With failures at 17, 18, 120 and 199, the caller must see 17 even if another thread
        // reaches 120 first. Items 0 to 17 must then be finished, while nothing is asserted about
        // later items when several threads run.
        EXPECT_EQ (*thrown, c.failing.front()) << c.name;
        // What one thread in order would have done before the failure was done.
        for (std::size_t k = 0; k <= c.failing.front(); ++k)
            EXPECT_EQ (record.finished[k].load(), 1) << c.name << ", item " << k;
        if (c.threads <= 1)
        {
            // A single thread goes in order, so with failures at 3 and 9 the items from 4 on must
            // not have started.
            for (std::size_t k = c.failing.front() + 1; k < c.count; ++k)
                EXPECT_EQ (record.started[k].load(), 0) << c.name << ", item " << k;
        }
    }
}

TEST (SharedWork, BeforeEachRunsOnTheCallingThreadAndItsFailureStopsTheWork)
{
    struct Cancelled
    {
    };
    for (const unsigned threads : { 1U, 4U })
    {
        const auto name = std::to_string (threads) + " threads";
        const auto caller = std::this_thread::get_id();
        int calls = 0;
        std::atomic<int> done { 0 };
        bool elsewhere = false;
        // The counter and the flag are plain variables because this callback is expected on the
        // calling thread alone. The third call throws, so a final count of 3 also shows that it
        // was not called again after the exception.
        const auto before_each = [&] {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            if (++calls == 3)
                throw Cancelled {};
        };
        EXPECT_THROW (share_work (
                          1000, threads,
                          [&] (std::size_t) {
                              // A thousand items of at least 200 microseconds take 200 ms on one
                              // thread, which leaves plenty undone when the third callback cancels
                              // the run.
                              std::this_thread::sleep_for (std::chrono::microseconds (200));
                              ++done;
                          },
                          before_each),
                      Cancelled)
            << name;
        EXPECT_FALSE (elsewhere) << name;
        EXPECT_EQ (calls, 3) << name;
        EXPECT_LT (done.load(), 1000) << name << ": the work went on after the cancellation";
    }
}

TEST (SharedWork, AnOutOfMemoryOnAnotherThreadReachesTheCaller)
{
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    // With one processor the caller might do item 0 itself and wait for a failure on a thread that
    // does not exist.
    if (velmora::usable_processor_count() < 2)
        GTEST_SKIP() << "one processor: no item runs on another thread";
    const auto caller = std::this_thread::get_id();
    std::vector<std::unique_ptr<std::vector<int>>> made (64);
    // Must outlive the share_work call, because the items poll it and the last check reads it.
    const velmora::test::WorkerAllocationsFail fail;
    // The caller's first item waits until another thread has met the failure, so one surely does.
    EXPECT_THROW (share_work (made.size(), 4,
                              [&] (std::size_t k) {
                                  // Only the calling thread waits, and only on item 0. If another
                                  // thread takes item 0, it goes straight on to its allocation.
                                  while (k == 0 && std::this_thread::get_id() == caller && ! fail.failed())
                                      std::this_thread::yield();
                                  made[k] = std::make_unique<std::vector<int>> (100, 1);
                              }),
                  std::bad_alloc);
    EXPECT_TRUE (fail.failed());
}

TEST (SharedWork, AnAllocationFailingAnywhereOnTheCallingThreadIsThrownOrLeavesTheWorkDone)
{
    // Every allocation of the calling thread in turn fails, the starting of each thread among
    // them; the items allocate nothing. Each run throws std::bad_alloc before any item starts,
    // or does every item once on the threads it could start.
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    // The allowance grows by one per round, moving the failure one allocation further along. The
    // loop ends with the first round in which nothing failed, as the call then had all the
    // allocations it asked for.
    for (std::size_t allowed = 0;; ++allowed)
    {
        // Allocated before the failure guard is set up, so that this vector does not use up the
        // allowance.
        std::vector<std::atomic<int>> done (40);
        bool threw = false;
        bool failed = false;
        {
            // The inner block ends the guard's life before the checks below, which may allocate
            // while building their messages.
            const velmora::test::OwnAllocationsFailAfter fail (allowed);
            try
            {
                share_work (done.size(), 8, [&] (std::size_t k) { ++done[k]; });
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }
            // Has to be read while the guard still exists.
            failed = fail.failed();
        }
        // The outcome is all or nothing: 0 runs per item after an exception, exactly 1 otherwise,
        // even if fewer threads could be started.
        for (std::size_t k = 0; k < done.size(); ++k)
            EXPECT_EQ (done[k].load(), threw ? 0 : 1) << "allocation " << allowed << ", item " << k;
        if (! failed)
            break;
        // Stops a run whose failures do not end, which would otherwise loop forever.
        ASSERT_LT (allowed, 1000U);
    }
}

/** The distinct threads that did 64 items with 8 threads asked for, each item long enough
    for the threads to share them. */
std::size_t threads_used()
{
    // One slot per item lets the threads record their ids without a lock; the set then drops the
    // repeats.
    std::vector<std::thread::id> ids (64);
    share_work (ids.size(), 8, [&] (std::size_t k) {
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        ids[k] = std::this_thread::get_id();
    });
    return std::set<std::thread::id> (ids.begin(), ids.end()).size();
}

TEST (SharedWork, StartsNoMoreThreadsThanTheProcessorsTheProcessMayRunOn)
{
    // A child narrowed to the processors it is given, as taskset -c does.
    struct Case
    {
        const char* name;
        int processors;
    };
    const Case cases[] = { { "taskset -c 0", 1 }, { "taskset -c 0,1", 2 } };
    cpu_set_t mine;
    CPU_ZERO (&mine);
    // Pid 0 stands for the calling thread. The mask is read in the parent, and the child picks its
    // processors from it.
    ASSERT_EQ (::sched_getaffinity (0, sizeof mine, &mine), 0);
    for (const Case& c : cases)
    {
        if (CPU_COUNT (&mine) < c.processors)
            continue; // the test itself runs on fewer
        // The statement runs in a child process, so the narrowed mask does not affect the other
        // tests. The child exits with 2 if the mask could not be set, 1 if the counts are wrong
        // and 0 on success; the printed line shows both counts when it fails.
        EXPECT_EXIT (
            {
                cpu_set_t narrow;
                CPU_ZERO (&narrow);
                int given = 0;
                for (int cpu = 0; cpu < CPU_SETSIZE && given < c.processors; ++cpu)
                    if (CPU_ISSET (cpu, &mine))
                    {
                        CPU_SET (cpu, &narrow);
                        ++given;
                    }
                if (::sched_setaffinity (0, sizeof narrow, &narrow) != 0)
                    std::_Exit (2);
                const auto counted = velmora::usable_processor_count();
                const auto used = threads_used();
                std::fprintf (stderr, "counted %u used %zu\n", counted, used);
                std::_Exit (counted == static_cast<unsigned> (c.processors) && used <= counted ? 0 : 1);
            },
            ::testing::ExitedWithCode (0), "counted")
            << c.name;
    }
}

TEST (SharedWork, TheProcessorsCountedAreThoseOfTheAffinityMask)
{
    cpu_set_t mine;
    CPU_ZERO (&mine);
    ASSERT_EQ (::sched_getaffinity (0, sizeof mine, &mine), 0);
    EXPECT_EQ (velmora::usable_processor_count(), static_cast<unsigned> (CPU_COUNT (&mine)));
}

} // namespace
