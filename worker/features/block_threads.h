#pragma once

// Runs independent blocks of front-end work (frame ranges whose results do not depend on one
// another) on a bounded number of threads. Each block writes only its own part of the result,
// so the values are those of a run on one thread, whatever the thread count.

#include <cstddef>
#include <functional>

namespace vm_worker
{

/** The thread count a front-end step uses when asked for `requested`: that number when it is
    above 0; for 0 (automatic) the physical processor cores, never more than the processors the
    process may run on (those alone when the cores cannot be counted), and never fewer than 1. */
[[nodiscard]] unsigned front_end_threads (unsigned requested) noexcept;

/** Calls work (block, worker) once for every block in [0, block_count), on at most
    min(threads, block_count, processors the process may run on) threads, the calling thread
    being one of them (threads 0 counts as 1). `worker`, below min(threads, block_count), names
    a working space no other call uses at the same time. Blocks are handed out in ascending order
    as threads come free. When a call throws, no further block is started, and once every thread
    has stopped the failure of the lowest block that failed is rethrown here: the one a single
    thread would have met. When the system (or the memory) refuses a thread, the blocks are
    shared among the threads that did start. @throws std::bad_alloc when there is no memory to
    begin with. */
void for_each_block (std::size_t block_count, unsigned threads,
                     const std::function<void (std::size_t block, unsigned worker)>& work);

} // namespace vm_worker
