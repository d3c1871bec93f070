#pragma once

// Spreads items of work that do not depend on one another over a few threads, and carries a
// failure on any of them to the thread that waits. Each item writes only its own result; the
// caller takes the results in item order, so what it decides is what one thread doing the
// items in order would decide, failures included.

#include <cstddef>
#include <functional>

namespace velmora
{

/** Calls work(k) once for every k in [0, count), in ascending order of starting, on at most
    min(threads, count, usable_processor_count()) threads, the calling thread being one of them
    (threads 0 counts as 1). before_each, when set, is called on the calling thread before each
    item that thread starts; its failure counts as a failure of that item.

    Once an item has failed, no further item is started. When every thread has been joined, the
    failure of the lowest item that failed is rethrown on the calling thread: the one a single
    thread doing the items in order would have met. A thread that cannot be started (the system
    refuses it, or the memory for it) leaves its share to the threads that did start.
    @throws whatever work or before_each threw, as above; std::bad_alloc when there is no
    memory to begin with. */
void share_work (std::size_t count, unsigned threads, const std::function<void (std::size_t)>& work,
                 const std::function<void()>& before_each = {});

} // namespace velmora
