// The features task beside the spectrogram and the model: when the threads that ran at once took
// the memory, the work is done again alone rather than the song called too long.

#include "worker/analysis/feature_work.h"

#include "tests/support/failing_allocations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <new>
#include <vector>

namespace
{

/** Three seconds at 22050 Hz: a click on every half second over a quiet tone. */
std::vector<float> clicks()
{
    std::vector<float> signal (3 * 22050);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.05f * static_cast<float> (std::sin (0.05 * static_cast<double> (i))) + (i % 11025 < 64 ? 0.8f : 0.0f);
    return signal;
}

std::future<vm_worker::FeatureWork> taskBeside (const std::vector<float>& signal)
{
    return std::async (std::launch::async, vm_worker::compute_feature_work, std::span<const float> (signal), true, 4u);
}

TEST (FeatureWork, ATaskShortOfMemoryIsDoneAgainAloneWithTheSameValues)
{
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "Allocations cannot be made to fail under this allocator.";
    const std::vector<float> signal = clicks();
    const vm_worker::FeatureWork plain = vm_worker::compute_feature_work (signal, true, 4);

    vm_worker::FeatureWork again;
    {
        const velmora::test::WorkerAllocationsFail others;
        auto task = taskBeside (signal);
        again = vm_worker::feature_work_or_alone (task, signal, true);
        ASSERT_TRUE (others.failed()) << "the task never ran short of memory";
    }
    EXPECT_EQ (again.onset, plain.onset);
    EXPECT_EQ (again.onset_low, plain.onset_low);
    EXPECT_EQ (again.lane_flux, plain.lane_flux);
    ASSERT_TRUE (again.lanes.has_value());
    EXPECT_EQ (again.lanes->kick.t, plain.lanes->kick.t);
    EXPECT_EQ (again.lanes->all.strength, plain.lanes->all.strength);
}

TEST (FeatureWork, WorkThatDoesNotFitAloneEitherStillRunsOutOfMemory)
{
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "Allocations cannot be made to fail under this allocator.";
    const std::vector<float> signal = clicks();
    const velmora::test::WorkerAllocationsFail others;
    auto task = taskBeside (signal);
    task.wait();
    const velmora::test::OwnAllocationsFailAfter own (0);
    EXPECT_THROW ((void) vm_worker::feature_work_or_alone (task, signal, true), std::bad_alloc);
}

} // namespace
