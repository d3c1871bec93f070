/*
 * Checks how the front end picks its thread count and how for_each_block shares numbered blocks
 * among threads. The thread count is compared with the processors and cores the machine reports.
 * The block tests pass a callback that updates counters living in the test, then read them once
 * the call has returned or thrown, which shows whether a block was missed, run twice or still
 * running. Failures come from blocks that throw and from allocations made to fail on the calling
 * thread.
 */
#include "worker/features/block_threads.h"

#include "core/platform/cpu_cores.h"
#include "core/threads/usable_processors.h"

#include "tests/support/failing_allocations.h"
#include "tests/support/one_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

TEST (FrontEndThreads, AnAskedCountIsKeptAndZeroMeansTheProcessorCoresItMayRunOn)
{
    // An asked count is not cut to the machine: 3 stays 3 on a single processor too.
    EXPECT_EQ (vm_worker::front_end_threads (1), 1u);
    EXPECT_EQ (vm_worker::front_end_threads (3), 3u);

    // Run under taskset -c 0 too: the machine's cores are more than the one processor.
    const unsigned automatic = vm_worker::front_end_threads (0);
    const unsigned usable = velmora::usable_processor_count();
    EXPECT_GE (automatic, 1u);
    EXPECT_LE (automatic, usable);
    const int cores = velmora::physical_core_count();
    // With 4 cores and 8 usable processors the answer is 4; with 8 cores and 1 usable it is 1. A
    // core count of 0 or less is no figure to go by, so the usable count stands alone, and the
    // test for it comes before the cast, which would turn a negative number into a huge one.
    EXPECT_EQ (automatic, cores > 0 ? std::min (static_cast<unsigned> (cores), usable) : usable);
}

TEST (FrontEndThreads, OnOneProcessorZeroMeansOneThread)
{
    const velmora::test::OneProcessor one;
    // Stops here if the narrowing did not take effect, since the count below would then say
    // nothing about one processor.
    ASSERT_TRUE (one.narrowed_to_one());
    EXPECT_EQ (vm_worker::front_end_threads (0), 1u);
}

TEST (ForEachBlock, RunsEveryBlockOnceAndNoWorkerOnTwoBlocksAtOnce)
{
    struct Case
    {
        const char* name;
        std::size_t blocks;
        unsigned threads;
    };
    const Case cases[] = {
        { "no blocks", 0, 4 },
        { "one thread", 50, 1 },
        { "a thread count of 0 runs on the calling thread", 50, 0 },
        { "fewer blocks than threads", 3, 8 },
        { "many blocks", 2000, 4 },
    };
    for (const auto& c : cases)
    {
        // The number of worker indexes allowed: 8 threads on 3 blocks give 3, 0 threads on 50
        // blocks give 1, and no blocks give 0.
        const unsigned bound = static_cast<unsigned> (std::min<std::size_t> (std::max (c.threads, 1u), c.blocks));
        // make_unique value-initialises the array, so the counters start at 0 and the flags below
        // at false.
        const auto runs = std::make_unique<std::atomic<int>[]> (c.blocks);
        const auto busy = std::make_unique<std::atomic<bool>[]> (std::max (bound, 1u));
        std::atomic<int> outside_bound { 0 };
        std::atomic<int> overlapping { 0 };
        std::atomic<int> off_the_calling_thread { 0 };
        const std::thread::id caller = std::this_thread::get_id();

        vm_worker::for_each_block (c.blocks, c.threads, [&] (std::size_t block, unsigned worker) {
            ++runs[block];
            // An index out of bounds is counted and left at once, because busy has no element for
            // it.
            if (worker >= bound)
            {
                ++outside_bound;
                return;
            }
            // exchange returns the flag's earlier value: true means another block is still running
            // under the same worker index.
            if (busy[worker].exchange (true))
                ++overlapping;
            if (std::this_thread::get_id() != caller)
                ++off_the_calling_thread;
            // Gives other threads a chance to run while the flag is set, so that a shared index is
            // more likely to be caught.
            std::this_thread::yield();
            busy[worker] = false;
        });

        for (std::size_t b = 0; b < c.blocks; ++b)
            ASSERT_EQ (runs[b].load(), 1) << c.name << ", block " << b;
        EXPECT_EQ (outside_bound.load(), 0) << c.name;
        EXPECT_EQ (overlapping.load(), 0) << c.name;
        // With at most one worker the blocks must stay on the calling thread; with more, the test
        // leaves open which threads run them.
        if (bound <= 1)
        {
            EXPECT_EQ (off_the_calling_thread.load(), 0) << c.name;
        }
    }
}

TEST (ForEachBlock, AFailingBlockIsRethrownOnceEveryThreadHasStopped)
{
    constexpr std::size_t blocks = 1000;
    std::atomic<int> started { 0 };
    std::atomic<int> running { 0 };
    // Starts at -1 so that a call which throws nothing cannot pass for one that stopped its
    // threads.
    int running_when_caught = -1;
    std::string message;
    try
    {
        vm_worker::for_each_block (blocks, 4, [&] (std::size_t block, unsigned) {
            ++started;
            ++running;
            // Keeps other blocks in progress when block 5 throws, and makes 1000 blocks take long
            // enough for the stop to come before the last.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
            // Counted down before the throw; otherwise the failing block itself would leave
            // running at 1.
            --running;
            if (block == 5)
                throw std::runtime_error ("Block 5 failed.");
        });
    }
    catch (const std::runtime_error& e)
    {
        running_when_caught = running.load();
        message = e.what();
    }
    EXPECT_EQ (message, "Block 5 failed.");
    EXPECT_EQ (running_when_caught, 0);
    EXPECT_LT (started.load(), static_cast<int> (blocks)) << "blocks went on being started after the failure";
}

TEST (ForEachBlock, TheLowestFailedBlockIsRethrownAsOnOneThread)
{
    // Two blocks fail; whichever thread meets its failure first, the caller hears of block 3,
    // as a single thread doing the blocks in order would.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        std::string message;
        try
        {
            vm_worker::for_each_block (200, 4, [&] (std::size_t block, unsigned) {
                if (block == 3)
                {
                    // Holds block 3 back so that block 4 normally fails first. Keeping whichever
                    // exception came first would then report block 4; the attempts are repeated
                    // because the order depends on timing.
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
                    throw std::runtime_error ("Block 3 failed.");
                }
                if (block == 4)
                    throw std::runtime_error ("Block 4 failed.");
            });
        }
        catch (const std::runtime_error& e)
        {
            message = e.what();
        }
        EXPECT_EQ (message, "Block 3 failed.") << "attempt " << attempt;
    }
}

TEST (ForEachBlock, NoMemoryForAThreadLeavesItsBlocksToTheOthers)
{
    // The calling thread's allocations fail from the n-th on, for every n until the call needs
    // no failure: starting a thread fails at some n. Each call must run every block once or
    // throw std::bad_alloc, with no block running after it returned, never end the program
    // (a thread left unjoined did that).
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    constexpr std::size_t blocks = 64;
    // Starts true to enter the loop, which ends at the first n where no allocation failed. The
    // limit of 1000 keeps a call that fails every time from looping for ever.
    bool failed = true;
    for (std::size_t n = 0; failed && n < 1000; ++n)
    {
        // Allocated before the failures are switched on, so it does not use up any of the n
        // allocations.
        const auto runs = std::make_unique<std::atomic<int>[]> (blocks);
        std::atomic<int> running { 0 };
        bool threw = false;
        int running_after = -1;
        {
            // The inner scope ends the failures before the checks below, which may allocate
            // themselves.
            const velmora::test::OwnAllocationsFailAfter fail (n);
            try
            {
                vm_worker::for_each_block (blocks, 4, [&] (std::size_t block, unsigned) {
                    ++running;
                    ++runs[block];
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
                    --running;
                });
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }
            // Read straight after the call, before a thread left behind could finish its block and
            // hide itself.
            running_after = running.load();
            failed = fail.failed();
        }
        EXPECT_EQ (running_after, 0) << n;
        // After a bad_alloc some blocks may not have run, so the counts are checked just for calls
        // that returned normally.
        for (std::size_t b = 0; b < blocks && ! threw; ++b)
            ASSERT_EQ (runs[b].load(), 1) << "after " << n << " allocations, block " << b;
    }
    EXPECT_FALSE (failed) << "the call still failed after 1000 allocations";
}

TEST (ForEachBlock, AFailureOnTheOnlyThreadStopsAtOnce)
{
    // A plain int is enough: with one thread the callback runs on the calling thread.
    int started = 0;
    EXPECT_THROW (vm_worker::for_each_block (10, 1,
                                             [&] (std::size_t block, unsigned) {
                                                 ++started;
                                                 if (block == 2)
                                                     throw std::invalid_argument ("Block 2 failed.");
                                             }),
                  std::invalid_argument);
    // Blocks 0, 1 and 2 were started in order, and nothing after the one that failed.
    EXPECT_EQ (started, 3);
}

} // namespace
