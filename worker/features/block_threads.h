#pragma once

// Runs independent blocks of front-end work (frame ranges whose results do not depend on one
// another) on a bounded number of threads. Each block writes only its own part of the result,
// so the values are those of a run on one thread, whatever the thread count.

#include <cstddef>
#include <functional>

namespace vm_worker
{

/** The thread count a front-end step uses when asked for `requested`: that number when it is
    above 0; for 0 (automatic) the physical processor cores, or the logical processors when the
    cores cannot be counted, and never fewer than 1. */
[[nodiscard]] unsigned front_end_threads (unsigned requested) noexcept;

/** Calls work (block, worker) once for every block in [0, block_count), on at most
    min(threads, block_count) threads, the calling thread being one of them (threads 0 counts as
    1). `worker`, below that bound, names the thread the call runs on, so that each thread can
    keep its own working space. Blocks are handed out in ascending order as threads come free.
    When a call throws, no further block is started, and the first exception is rethrown here
    once every thread has stopped. When the system refuses to start a thread, the blocks are
    shared among the threads that did start. */
void for_each_block (std::size_t block_count, unsigned threads,
                     const std::function<void (std::size_t block, unsigned worker)>& work);

} // namespace vm_worker
