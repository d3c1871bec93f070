/*
 * Mixes beat, hit and marker clicks into a host's audio block. Each block takes the current
 * schedule and one reading of the placement, then passes every layer that is switched on to the
 * same mixing routine, which turns song times into sample positions relative to the block. The
 * sounds must have been prepared first, as a sample rate of 0 mixes nothing.
 */
#include "core/playback/live_click.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

void LiveClick::prepare (double sample_rate_hz)
{
    // The negated comparison also turns away NaN.
    if (! (sample_rate_hz > 0.0) || ! std::isfinite (sample_rate_hz) || sample_rate_hz == sample_rate)
        return;
    // The rate is stored after the sounds, so if making them throws, a later call with the same
    // rate tries again.
    sounds = make_click_sounds (sample_rate_hz);
    sample_rate = sample_rate_hz;
}

void LiveClick::setPlacement (double offset, double scale) noexcept
{
    // The offset comes from the host's project; a NaN would silence every click for good.
    placement.write ({ std::isfinite (offset) ? offset : 0.0, scale > 0.0 && std::isfinite (scale) ? scale : 1.0 });
}

void LiveClick::process (float* const* channels, int channel_count, int samples, const Block& block) noexcept
{
    // Taken before the other tests, so the handover is reached even while the transport stands
    // still or all layers are off.
    const ClickSchedule* schedule = handover.take();
    if (schedule == nullptr || ! block.playing || samples <= 0 || channel_count <= 0
        || ! (block.beats_on || block.hits_on || block.markers_on))
        return;

    // Read once, so that all layers of the block use the same placement.
    Placement where;
    placement.read (where, 64);
    const double rate = block.rate > 0.0 && std::isfinite (block.rate) ? block.rate : 1.0;
    const std::int64_t h = block.host_sample_position;

    if (block.beats_on)
        mixLayer (schedule->beat_times, &schedule->accent_flags, sounds.beat, sounds.accent, block.beat_level,
                  where, h, rate, channels, channel_count, samples);
    if (block.hits_on)
        mixLayer (schedule->hit_times, nullptr, sounds.hit, sounds.hit, block.hit_level,
                  where, h, rate, channels, channel_count, samples);
    if (block.markers_on)
        mixLayer (schedule->marker_times, nullptr, sounds.marker, sounds.marker, block.marker_level,
                  where, h, rate, channels, channel_count, samples);
}

void LiveClick::mixLayer (const std::vector<double>& times, const std::vector<std::uint8_t>* accent_flags,
                          const std::vector<float>& normal, const std::vector<float>& accent, float level,
                          const Placement& where, std::int64_t host_sample, double rate,
                          float* const* channels, int channel_count, int samples) const noexcept
{
    if ((normal.empty() && accent.empty()) || times.empty() || ! (sample_rate > 0.0))
        return;

    const auto longest = static_cast<double> (std::max (normal.size(), accent.size()));
    const auto h = static_cast<double> (host_sample);
    // The earliest click whose sound can still reach into this block.
    const double earliest = ((h - (longest + 1.0) * rate) / sample_rate - where.offset) * where.scale;
    // The binary search needs the times in ascending order.
    auto index = static_cast<std::size_t> (std::lower_bound (times.begin(), times.end(), earliest) - times.begin());

    for (; index < times.size(); ++index)
    {
        // Song time 10 at scale 2 and offset 3 lies at host second 8, sample 384000 at 48000 Hz; a
        // block beginning at 383900 with rate 1 gets start 100.
        const double g = (times[index] / where.scale + where.offset) * sample_rate;
        // Rounded half away from zero, as llround would; kept in doubles until it is known to
        // lie near the block, so that no far-off time overflows an integer.
        const double start = rate != 1.0 ? std::round ((g - h) / rate) : std::round (g) - h;
        // Later times start no earlier, so the first one past the block ends the layer; a NaN ends
        // it too.
        if (! (start < samples))
            break;
        // A beat beyond the end of the flags gets the normal sound.
        const auto& sound = accent_flags != nullptr && index < accent_flags->size() && (*accent_flags)[index] != 0
                                ? accent : normal;
        // The search allowed for the longer of the two sounds, so a shorter one may already be
        // over.
        if (start + static_cast<double> (sound.size()) <= 0.0)
            continue;
        // A negative start means the sound began before this block.
        add_click (sound, level, static_cast<std::int64_t> (start), samples, channels, channel_count, 0);
    }
}

} // namespace velmora
