#pragma once

// Passes click schedules from the message thread to the audio thread without a lock, and
// keeps every schedule the audio thread lets go of until the message thread frees it.

#include "core/clicks/click_schedule.h"

#include <array>
#include <atomic>
#include <memory>

namespace velmora
{

/** One producer (the message thread) and one consumer (the audio thread). The audio thread
    never frees a schedule: it retires the one it stops playing into a ring that collect
    empties. */
class Handover
{
public:
    /** 64 retired schedules at most: one slot stays free to tell a full ring from an empty one. */
    static constexpr int ring_slots = 65;

    Handover() = default;
    Handover (const Handover&) = delete;
    Handover& operator= (const Handover&) = delete;

    /** Collects, then frees the pending, current and waiting schedules. Message thread. */
    ~Handover();

    /** Makes the schedule the newest one. A schedule still pending is freed at once: the
        audio thread never saw it. Message thread. */
    void publish (std::unique_ptr<ClickSchedule> schedule);

    /** The schedule to play in this block, or null before the first publish. Installs the
        newest schedule unless the retire ring is full, in which case it waits and the current
        one keeps playing. Audio thread, once per block; constant time, allocates nothing. */
    [[nodiscard]] const ClickSchedule* take() noexcept;

    /** Frees every retired schedule and gives how many it freed. Message thread. */
    int collect() noexcept;

private:
    std::atomic<ClickSchedule*> pending { nullptr };
    ClickSchedule* current = nullptr; // audio thread only
    ClickSchedule* waiting = nullptr; // audio thread only: taken while the ring was full
    std::array<std::atomic<ClickSchedule*>, ring_slots> ring {};
    std::atomic<int> read_index { 0 };  // written by the message thread only
    std::atomic<int> write_index { 0 }; // written by the audio thread only
};

} // namespace velmora
