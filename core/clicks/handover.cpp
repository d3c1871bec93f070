/*
 * Hands schedules over by swapping pointers in pending, and sends replaced ones back through a
 * ring for collect to free.
 */
#include "core/clicks/handover.h"

namespace velmora
{

Handover::~Handover()
{
    // The audio thread must have stopped calling take by now, since current and waiting are plain
    // pointers.
    collect();
    delete pending.exchange (nullptr, std::memory_order_acquire);
    delete current;
    delete waiting;
}

void Handover::publish (std::unique_ptr<ClickSchedule> schedule)
{
    delete pending.exchange (schedule.release(), std::memory_order_acq_rel);
}

const ClickSchedule* Handover::take() noexcept
{
    // A schedule held back earlier goes first; a newer one stays in pending for a later call.
    ClickSchedule* candidate = waiting;
    if (candidate != nullptr)
        waiting = nullptr;
    else
        candidate = pending.exchange (nullptr, std::memory_order_acq_rel);

    if (candidate == nullptr)
        return current;
    if (current == nullptr)
    {
        current = candidate;
        return current;
    }

    const int write = write_index.load (std::memory_order_relaxed);
    const int next = (write + 1) % ring_slots;
    // With 65 slots, write at 64 and read at 0, next wraps to 0: full.
    if (next == read_index.load (std::memory_order_acquire))
    {
        waiting = candidate;
        return current;
    }
    ring[static_cast<std::size_t> (write)].store (current, std::memory_order_relaxed);
    // Released after the slot is filled, so collect finds the pointer there once it sees the new
    // index.
    write_index.store (next, std::memory_order_release);
    current = candidate;
    return current;
}

int Handover::collect() noexcept
{
    int read = read_index.load (std::memory_order_relaxed);
    const int write = write_index.load (std::memory_order_acquire);
    int freed = 0;
    while (read != write)
    {
        delete ring[static_cast<std::size_t> (read)].exchange (nullptr, std::memory_order_acq_rel);
        read = (read + 1) % ring_slots;
        read_index.store (read, std::memory_order_release);
        ++freed;
    }
    return freed;
}

} // namespace velmora
