#pragma once

// Test support: the program's operator new replaced by one that can be told to fail, so that a
// test meets a real std::bad_alloc where the code under test allocates — on the threads it
// starts, or at a chosen allocation of the test's own thread. A test program that uses it lists
// failing_allocations.cpp among its sources. Under a sanitizer, whose allocator owns operator
// new, nothing is replaced and allocations_can_fail() is false.

#include <cstddef>
#include <cstdint>

namespace velmora::test
{

/** Whether this program's allocations can be made to fail. */
[[nodiscard]] bool allocations_can_fail() noexcept;

/** While alive, every allocation made on a thread other than the one that made this object
    throws std::bad_alloc (nothrow forms return null). failed() tells whether one did fail:
    whether the code under test ran anything on another thread. */
class WorkerAllocationsFail
{
public:
    WorkerAllocationsFail() noexcept;
    ~WorkerAllocationsFail();
    WorkerAllocationsFail (const WorkerAllocationsFail&) = delete;
    WorkerAllocationsFail& operator= (const WorkerAllocationsFail&) = delete;

    [[nodiscard]] bool failed() const noexcept;
};

/** While alive, the allocations of the thread that made this object succeed `allowed` times
    and then fail; other threads allocate freely. failed() tells whether one did fail. */
class OwnAllocationsFailAfter
{
public:
    explicit OwnAllocationsFailAfter (std::size_t allowed) noexcept;
    ~OwnAllocationsFailAfter();
    OwnAllocationsFailAfter (const OwnAllocationsFailAfter&) = delete;
    OwnAllocationsFailAfter& operator= (const OwnAllocationsFailAfter&) = delete;

    [[nodiscard]] bool failed() const noexcept;
};

/** While alive, counts the heap that the thread that made this object takes and gives back (by
    what malloc really reserved for each block): what it holds beyond what it held at the start,
    now and at the most. Blocks given back that were taken before count too, so the figures may
    fall below zero. Only where allocations_can_fail(). */
class OwnHeapCount
{
public:
    OwnHeapCount() noexcept;
    ~OwnHeapCount();
    OwnHeapCount (const OwnHeapCount&) = delete;
    OwnHeapCount& operator= (const OwnHeapCount&) = delete;

    [[nodiscard]] std::int64_t now() const noexcept;
    [[nodiscard]] std::int64_t most() const noexcept;
};

} // namespace velmora::test
