/*
 * Replaces the program's global operator new and delete so that allocations can be made to fail or
 * be counted. Each form of new goes through allocate or allocate_aligned, which ask should_fail
 * before taking memory and then report the block to count_taken; each form of delete ends in
 * give_back. The guard objects hold no data: their constructors and destructors set the
 * process-wide mode and the thread-local flags and counters that these functions read. Since that
 * state is shared, two failure guards alive at once would overwrite each other's mode, and the
 * first destroyed would disarm both.
 */
#include "tests/support/failing_allocations.h"

#include "tests/support/address_sanitizer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

#define VELMORA_ALLOCATIONS_REPLACED (VELMORA_TEST_ADDRESS_SANITIZER == 0)

namespace
{

enum class Mode
{
    none,
    workers,
    own_after
};

std::atomic<Mode> mode { Mode::none };
// Marks the thread that armed the failure; a flag, as operator new may not allocate to ask.
thread_local bool is_owner = false;
// Successes still allowed before failures begin; thread-local, so allocations on other threads
// don't use it up.
thread_local std::size_t own_left = 0;
std::atomic<bool> own_failed { false };
std::atomic<bool> worker_failed { false };
// The heap count of the thread that made an OwnHeapCount.
thread_local bool counting = false;
thread_local std::int64_t counted_now = 0;
thread_local std::int64_t counted_most = 0;

// The helpers are marked maybe_unused because nothing calls them when the operators aren't
// replaced.
[[maybe_unused]] void count_taken (void* p) noexcept
{
    if (! counting || p == nullptr)
        return;
    counted_now += static_cast<std::int64_t> (malloc_usable_size (p));
    // The peak starts at 0 and only rises: taking 64, giving back 64 and taking 32 leaves 32 now
    // and 64 at the most.
    counted_most = std::max (counted_most, counted_now);
}

[[maybe_unused]] void give_back (void* p) noexcept
{
    // The size must be read before the free, after which the block may no longer be asked about.
    if (counting && p != nullptr)
        counted_now -= static_cast<std::int64_t> (malloc_usable_size (p));
    std::free (p);
}

bool should_fail() noexcept
{
    switch (mode.load (std::memory_order_relaxed))
    {
        case Mode::none:
            return false;
        case Mode::workers:
            if (is_owner)
                return false;
            worker_failed.store (true);
            return true;
        case Mode::own_after:
            if (! is_owner)
                return false;
            // With own_left at 2, two allocations pass and the third fails; the count then stays
            // at 0, so later ones fail too until the guard is gone.
            if (own_left > 0)
            {
                --own_left;
                return false;
            }
            own_failed.store (true);
            return true;
    }
    return false;
}

[[maybe_unused]] void* allocate (std::size_t size)
{
    if (should_fail())
        throw std::bad_alloc();
    // malloc may return null for size 0, which would look like exhaustion, while new must return a
    // real pointer.
    if (void* p = std::malloc (size == 0 ? 1 : size))
    {
        count_taken (p);
        return p;
    }
    throw std::bad_alloc();
}

[[maybe_unused]] void* allocate_aligned (std::size_t size, std::align_val_t alignment)
{
    if (should_fail())
        throw std::bad_alloc();
    const auto align = static_cast<std::size_t> (alignment);
    // Rounded up because aligned_alloc expects a multiple of the alignment: 100 bytes at 64 gives
    // 163 / 64 * 64 = 128.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
    {
        count_taken (p);
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

#if VELMORA_ALLOCATIONS_REPLACED
// Every replaceable form, so that no memory from malloc reaches another allocator's delete.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocate_aligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocate_aligned (size, alignment); }
void operator delete (void* p) noexcept { give_back (p); }
void operator delete[] (void* p) noexcept { give_back (p); }
void operator delete (void* p, std::size_t) noexcept { give_back (p); }
void operator delete[] (void* p, std::size_t) noexcept { give_back (p); }
// Memory from aligned_alloc is released by plain free, so the aligned forms need no path of their
// own.
void operator delete (void* p, std::align_val_t) noexcept { give_back (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { give_back (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { give_back (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { give_back (p); }
#endif

namespace velmora::test
{

bool allocations_can_fail() noexcept
{
    return VELMORA_ALLOCATIONS_REPLACED != 0;
}

WorkerAllocationsFail::WorkerAllocationsFail() noexcept
{
    is_owner = true;
    worker_failed.store (false);
    // Armed last, so that the reset above doesn't wipe out a failure this guard caused.
    mode.store (Mode::workers);
}

WorkerAllocationsFail::~WorkerAllocationsFail()
{
    mode.store (Mode::none);
    // Clears the flag of the calling thread, so the guard must be destroyed on the thread that
    // made it.
    is_owner = false;
}

OwnAllocationsFailAfter::OwnAllocationsFailAfter (std::size_t allowed) noexcept
{
    is_owner = true;
    own_left = allowed;
    own_failed.store (false);
    mode.store (Mode::own_after);
}

OwnAllocationsFailAfter::~OwnAllocationsFailAfter()
{
    mode.store (Mode::none);
    is_owner = false;
}

OwnHeapCount::OwnHeapCount() noexcept
{
    counted_now = 0;
    counted_most = 0;
    counting = true;
}

OwnHeapCount::~OwnHeapCount()
{
    counting = false;
}

std::int64_t OwnHeapCount::now() const noexcept
{
    // Reads the calling thread's counter, so only the thread that made the object gets its
    // figures.
    return counted_now;
}

std::int64_t OwnHeapCount::most() const noexcept
{
    return counted_most;
}

bool WorkerAllocationsFail::failed() const noexcept
{
    return worker_failed.load();
}

bool OwnAllocationsFailAfter::failed() const noexcept
{
    return own_failed.load();
}

} // namespace velmora::test
