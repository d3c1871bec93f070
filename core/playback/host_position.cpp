/*
 * Keeps the latest block's transport state as one record and estimates the current host time from
 * it.
 */
#include "core/playback/host_position.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

void HostPosition::publish (double time, bool playing, double block_seconds, std::int64_t time_stamp_ns,
                            double rate) noexcept
{
    Record r;
    r.time = time;
    r.block_seconds = block_seconds < 0.0 ? 0.0 : block_seconds;
    // A NaN fails the first comparison and so also becomes 1.0.
    r.rate = rate > 0.0 && std::isfinite (rate) ? rate : 1.0;
    r.time_stamp_ns = time_stamp_ns;
    r.playing = playing;
    record.write (r);
}

double HostPosition::now (std::int64_t now_ns) const noexcept
{
    Record r;
    record.read (r, 64);
    if (! r.playing)
        return r.time;
    const double elapsed = static_cast<double> (now_ns - r.time_stamp_ns) * 1e-9;
    // With blocks of 0.01 s at rate 1, a reading 0.05 s later advances only 0.02 s.
    return r.time + r.rate * std::clamp (elapsed, 0.0, 2.0 * r.block_seconds);
}

} // namespace velmora
