/*
 * Renders the song and its clicks block by block. Each block is cut into chunks that end where a
 * loop wraps, a fade ends or the speed switches, so one chunk has one set of speeds; the song goes
 * in first, plain or stretched, then the clicks, then the clipping. The message thread and the
 * audio thread meet only in atomics, the schedule handover and the snapshot. After each chunk the
 * new position is published by a compare-exchange, so a seek during the block wins. prepare must
 * have given a rate before anything sounds.
 */
#include "core/playback/playback.h"

#include "core/playback/speed.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velmora
{
namespace
{

// The most output samples rendered at once. prepare sizes stretch_out and plain to it, so a longer
// chunk would write past their ends.
constexpr int chunk_limit = 1024;

// Sample counts beyond this would not fit a position in hundredths (9.2e18).
constexpr double largest_samples = 9.0e16;

std::int64_t steady_now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// llrint(seconds x rate) x 100, held within what a position can carry.
std::int64_t hundredths (double seconds, double rate)
{
    // The clamp comes before the rounding, because llrint is undefined for a value outside its
    // range. 1.5 s at 48000 Hz gives 72000 samples, so 7200000.
    const double samples = std::clamp (seconds * rate, -largest_samples, largest_samples);
    return std::isnan (samples) ? 0 : std::llrint (samples) * 100;
}

// Rounds towards minus infinity, where C++ division rounds towards zero: -7 / 2 is -3 with a
// remainder and unlike signs, so the result is -4. Clicks that began before the chunk have such
// negative numerators.
std::int64_t floor_div (std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Rounds up by flooring the negated value: for 7 / 2, floor_div (-7, 2) is -4, which gives 4.
std::int64_t ceil_div (std::int64_t a, std::int64_t b)
{
    return -floor_div (-a, b);
}

// True when every frame the renderers may index exists. The channel test must stand before the
// division, and dividing the size avoids a product of frames and channels that could overflow.
bool plays_audio (const ClickSchedule& schedule)
{
    const PlaybackAudio* audio = schedule.audio.get();
    return audio != nullptr && audio->frames >= 1 && audio->channels >= 1
        && audio->samples.size() / audio->channels >= audio->frames;
}

} // namespace

Playback::Playback() : Playback (std::make_unique<Varispeed>()) {}

Playback::Playback (std::unique_ptr<Varispeed> stretcher, Clock clock_fn)
    : varispeed (stretcher != nullptr ? std::move (stretcher) : std::make_unique<Varispeed>()),
      clock (clock_fn != nullptr ? clock_fn : &steady_now_ns)
{
}

Playback::~Playback() = default;

//==================================================================================================
void Playback::prepare (double sample_rate_hz)
{
    // The negated comparison also turns away a NaN. An unchanged rate returns before any state is
    // touched.
    if (! (sample_rate_hz > 0.0) || ! std::isfinite (sample_rate_hz) || sample_rate_hz == sample_rate)
        return;
    // Must be read before sample_rate changes: the stored position only means a time together with
    // the rate it was counted at.
    const double kept_seconds = sample_rate > 0.0 ? static_cast<double> (stored_position.load()) / (sample_rate * 100.0)
                                                  : unprepared_seconds.load();

    sample_rate = sample_rate_hz;
    sounds = make_click_sounds (sample_rate_hz);
    varispeed->configure (2, sample_rate_hz);
    for (std::size_t c = 0; c < 2; ++c)
    {
        // The input size is asked for after configure, since it may depend on the rate. All
        // buffers get their full size here so that render need not allocate.
        stretch_in[c].assign (static_cast<std::size_t> (varispeed->stretchInputSize()), 0.0f);
        stretch_out[c].assign (chunk_limit, 0.0f);
        plain[c].assign (chunk_limit, 0.0f);
    }
    // 20 ms, 960 samples at 48000 Hz. At least 1, because the crossfade weight divides by it.
    crossfade_length = std::max<std::int64_t> (1, std::llrint (sample_rate_hz * 0.02));
    settle_length = std::max<std::int64_t> (1, std::llrint (sample_rate_hz * 0.035));

    advance_speed = stretch_speed = 100;
    pending_speed = 0;
    switch_countdown = crossfade_countdown = settle_countdown = 0;
    stretching = primed = false;
    // No playing position is negative, so -1 makes the next block count as a jump and start from a
    // fresh speed state.
    expected_position = last_position = -1;
    switch_position = stretch_input_position = 0;
    previous_speed = 0;
    gain = 0.7f;

    stored_position.store (hundredths (kept_seconds, sample_rate_hz));
}

void Playback::seek (double seconds) noexcept
{
    // llrint of a NaN or an infinity is undefined: such a time leaves the position alone.
    if (! std::isfinite (seconds))
        return;
    if (! (sample_rate > 0.0))
    {
        // Without a device nothing plays, but the user still places the playhead.
        unprepared_seconds.store (std::max (seconds, 0.0));
        return;
    }
    const double samples = std::max (seconds, 0.0) * sample_rate;
    if (samples > largest_samples)
        return;
    // Lands on a whole sample, a multiple of 100. A plain store is enough: render notices the
    // change when its compare-exchange fails, or at the next block when the position is not where
    // the last one ended.
    stored_position.store (std::llrint (samples) * 100);
}

void Playback::setSpeed (int percent) noexcept
{
    requested_speed.store (clamp_speed (percent));
}

void Playback::setSongVolume (float volume) noexcept
{
    song_volume.store (std::isfinite (volume) ? std::clamp (volume, 0.0f, 1.0f) : 0.7f);
}

void Playback::setLoop (double start, double end) noexcept
{
    const bool valid = std::isfinite (start) && std::isfinite (end) && 0.0 <= start && start < end;
    const double new_start = valid ? start : 0.0;
    const double new_end = valid ? end : 0.0;
    // The editor's timer sets the same loop 30 times a second: the brief end of 0 below would
    // let a block cross the loop's end unwrapped, after which the loop would never wrap again.
    if (loop_start.load() == new_start && loop_end.load() == new_end)
        return;
    // The end goes to 0 first, so that the audio thread never pairs a new start with an old end.
    loop_end.store (0.0);
    loop_start.store (new_start);
    loop_end.store (new_end);
}

void Playback::setStopAt (double seconds) noexcept
{
    // 0 stands for no stop time, which is how render reads it.
    stop_time.store (std::isfinite (seconds) && seconds > 0.0 ? seconds : 0.0);
}

double Playback::position (std::int64_t now_ns) const noexcept
{
    if (! (sample_rate > 0.0))
        return rawPosition();
    if (playing.load())
    {
        Snapshot s;
        // The last block counts only if its end is still the stored position, which rules out a
        // seek, and if one speed over its whole length leads from start to end. A wrap, a speed
        // switch or a block cut short breaks that sum.
        if (snapshot.read (s, 16) && s.block_length > 0 && s.block_end == stored_position.load()
            && s.block_start + s.block_speed * s.block_length == s.block_end)
        {
            const double elapsed = static_cast<double> (now_ns - s.time_stamp_ns) * 1e-9 * sample_rate;
            // Holds the estimate at the block's start for an earlier now_ns and at two blocks when
            // rendering stalls. With 48000 Hz and speed 50, 5 ms are 240 samples, which move the
            // position by 12000 hundredths, or 2.5 ms of the song.
            const double e = std::clamp (elapsed, 0.0, 2.0 * static_cast<double> (s.block_length));
            return (static_cast<double> (s.block_start) + static_cast<double> (s.block_speed) * e) / (sample_rate * 100.0);
        }
    }
    return rawPosition();
}

double Playback::rawPosition() const noexcept
{
    return sample_rate > 0.0 ? static_cast<double> (stored_position.load()) / (sample_rate * 100.0) : unprepared_seconds.load();
}

//==================================================================================================
void Playback::resetSpeedState (int target) noexcept
{
    // After a jump there is no earlier sound to join, so the target speed holds at once, without
    // fade or latency wait. Clearing primed makes renderStretched refill the stretcher, and
    // previous_speed 0 makes mixClicks forget the last switch.
    advance_speed = stretch_speed = target;
    stretching = target != 100;
    switch_countdown = crossfade_countdown = settle_countdown = 0;
    primed = false;
    previous_speed = 0;
    gain = std::clamp (song_volume.load(), 0.0f, 1.0f); // no volume ramp after a jump
}

void Playback::render (float* const* channels, int channel_count, int samples) noexcept
{
    // Silence comes first because the early return, a song shorter than the block and a chunk loop
    // left early all leave samples unwritten.
    for (int c = 0; c < channel_count; ++c)
        std::fill_n (channels[c], std::max (samples, 0), 0.0f);

    const ClickSchedule* schedule = handover.take();
    // A stretcher without channels cannot be used, so the speed then stays at 100 and the plain
    // path plays.
    const int target = varispeed->channels() >= 1 ? clamp_speed (requested_speed.load()) : 100;

    if (schedule == nullptr || samples <= 0 || channel_count <= 0 || ! (sample_rate > 0.0) || ! playing.load())
    {
        if (sample_rate > 0.0 && ! playing.load())
        {
            // While stopped, a new speed is taken over directly, so playback starts at it instead
            // of changing after the start.
            resetSpeedState (target);
            last_position = -1;
        }
        effective_speed.store (advance_speed);
        return;
    }

    std::int64_t p = stored_position.load();
    const std::int64_t block_start = p;
    const std::int64_t time_stamp = clock();
    if (p != last_position)
        resetSpeedState (target);
    // Taken after a possible reset, because the snapshot must carry the speed the block really
    // began with.
    const int block_speed = advance_speed;

    // Rounded up to a whole sample. An unusable length gives 0, so the loop below does not run and
    // playing is cleared.
    const std::int64_t song_end = std::isfinite (schedule->length) && schedule->length > 0.0
        ? static_cast<std::int64_t> (std::ceil (std::min (sample_rate * schedule->length, largest_samples))) * 100
        : 0;
    const double stop = stop_time.load();
    const std::int64_t stop_at = stop > 0.0 ? hundredths (stop, sample_rate) : 0;
    // A stop time counts only while it lies ahead of the position and before the song's end; one
    // already passed does not halt playback.
    const std::int64_t limit = p < stop_at && stop_at < song_end ? stop_at : song_end;
    // Start before end, as setLoop writes them in the other order.
    const double loop_from = loop_start.load();
    const double loop_to = loop_end.load();
    const std::int64_t loop_a = hundredths (loop_from, sample_rate);
    // A loop end past the song is pulled back to the song's end. If that leaves it at or before
    // the start, as with the 0 and 0 of a cleared loop, there is no looping.
    const std::int64_t loop_b = std::min (hundredths (loop_to, sample_rate) / 100, song_end / 100) * 100;
    const bool looping = loop_b > loop_a;

    int offset = 0;
    while (p < limit && offset < samples)
    {
        // One speed change at a time: a new target waits until the switch, fade and settle
        // counters have all run out. Leaving 100 takes two steps, first the fade to the stretched
        // path and then, in a later chunk, the switch.
        if (switch_countdown == 0 && crossfade_countdown == 0 && settle_countdown == 0)
        {
            if (! stretching && target != 100)
            {
                // The stretched path fades in over 20 ms at the unchanged speed.
                stretching = true;
                primed = false;
                stretch_speed = 100;
                crossfade_countdown = crossfade_length;
            }
            else if (stretching && target != advance_speed)
            {
                // The stretcher takes the new speed now; what is heard follows after its latency.
                stretch_speed = pending_speed = target;
                switch_countdown = std::max (1, varispeed->outputLatency());
            }
        }

        const std::int64_t segment_end = looping && p < loop_b && loop_b < limit ? loop_b : limit;
        // Rounded up so that the chunk reaches the segment's end: with 250 hundredths left at
        // speed 75 it takes 4 samples and ends 50 beyond. The result is at least 1, so the loop
        // always moves on.
        std::int64_t chunk = std::min<std::int64_t> (samples - offset, ceil_div (segment_end - p, advance_speed));
        chunk = std::min<std::int64_t> (chunk, chunk_limit);
        // Ending a chunk exactly where a countdown ends lets the speed switch or the fade finish
        // between two chunks, not inside one.
        if (switch_countdown > 0)
            chunk = std::min (chunk, switch_countdown);
        if (crossfade_countdown > 0)
            chunk = std::min (chunk, crossfade_countdown);

        renderSegment ({ *schedule, p, static_cast<int> (chunk), offset, channels, channel_count });

        std::int64_t next = p + advance_speed * chunk;
        crossfade_countdown = std::max<std::int64_t> (0, crossfade_countdown - chunk);
        settle_countdown = std::max<std::int64_t> (0, settle_countdown - chunk);
        if (switch_countdown > 0)
        {
            switch_countdown -= chunk;
            if (switch_countdown == 0)
            {
                // From here the new speed is heard. The old speed and the place of the switch are
                // kept for mixClicks, which knows only one switch back; the settle time holds off
                // the next one.
                previous_speed = advance_speed;
                advance_speed = pending_speed;
                switch_position = next;
                settle_countdown = settle_length;
            }
        }

        if (looping && p < loop_b && next >= loop_b)
        {
            // The overshoot is carried over to keep the loop's timing: with a loop from 200000 to
            // 1000000, a next of 1000050 becomes 200050.
            next = loop_a + (next - loop_b);
            // A switch still waiting for the latency is completed here, because the wrap refills
            // the stretcher and the old speed's output is dropped.
            if (switch_countdown > 0)
            {
                advance_speed = pending_speed;
                switch_countdown = 0;
            }
            primed = false;
            previous_speed = 0;
            // Without a jump, this is the one place where a player back at 100 leaves the
            // stretched path; until a wrap it keeps stretching at 100.
            if (stretching && advance_speed == 100 && target == 100 && crossfade_countdown == 0)
            {
                stretching = false; // the plain path resumes at the loop start
                stretch_speed = 100;
                settle_countdown = 0;
            }
        }

        // The message thread may have moved the position meanwhile: then its position wins
        // and the rest of this block stays silent.
        std::int64_t expected = p;
        if (! stored_position.compare_exchange_strong (expected, next))
            break;
        p = next;
        offset += static_cast<int> (chunk);
    }

    // After a failed exchange p is still the old position, so the next block finds a different one
    // stored and treats it as a jump.
    last_position = p;
    // The second test keeps playing set when a seek came in during the block, even if the old
    // position had reached the limit.
    if (p >= limit && stored_position.load() == p)
    {
        playing.store (false);
        // A stop time reached in this block is used up, so pressing play again is not halted by
        // it.
        if (stop_at > block_start && p >= stop_at)
            stop_time.store (0.0);
    }

    effective_speed.store (advance_speed);
    snapshot.write ({ block_start, p, samples, block_speed, time_stamp });
}

//==================================================================================================
void Playback::renderSegment (const Segment& segment) noexcept
{
    // The volume is read once per chunk, and the previous chunk's gain is the ramp's start, so a
    // volume change does not step.
    const float g1 = std::clamp (song_volume.load(), 0.0f, 1.0f);
    const float g0 = gain;
    gain = g1;

    if (plays_audio (segment.schedule))
    {
        if (! stretching && crossfade_countdown == 0)
            renderPlain (segment, *segment.schedule.audio, g0, g1);
        else
            renderStretchedPath (segment, *segment.schedule.audio, g0, g1);
    }

    const ClickSchedule& s = segment.schedule;
    // Clicks must follow the song, since the song renderers assign their samples and would
    // overwrite clicks mixed earlier.
    if (click_beats.load())
        mixClicks (s.beat_times, &s.accent_flags, sounds.beat, sounds.accent, beat_level.load(), segment);
    if (click_hits.load())
        mixClicks (s.hit_times, nullptr, sounds.hit, sounds.hit, hit_level.load(), segment);
    if (click_markers.load())
        mixClicks (s.marker_times, nullptr, sounds.marker, sounds.marker, marker_level.load(), segment);

    float loudest = 0.0f;
    for (int c = 0; c < segment.channel_count; ++c)
    {
        float* out = segment.channels[c] + segment.offset;
        for (int i = 0; i < segment.samples; ++i)
        {
            loudest = std::max (loudest, std::fabs (out[i]));
            out[i] = std::clamp (out[i], -1.0f, 1.0f);
        }
    }
    float seen = peak.load();
    // A failed exchange reloads seen, so a reader that has just put 0 there still gets this
    // chunk's peak.
    while (loudest > seen && ! peak.compare_exchange_weak (seen, loudest))
    {
    }
}

namespace
{

// The chunk's song gain at sample i: a linear ramp from the previous gain that ends exactly
// at the new one.
float ramp (float g0, float g1, int i, int n)
{
    // Over 4 samples from 0 to 1 this gives 0.25, 0.5, 0.75 and 1, so the next chunk continues
    // without repeating a value.
    return g0 == g1 ? g1 : g0 + (g1 - g0) * static_cast<float> (i + 1) / static_cast<float> (n);
}

} // namespace

void Playback::renderPlain (const Segment& segment, const PlaybackAudio& audio, float g0, float g1) noexcept
{
    const std::int64_t frame = segment.position / 100;
    const std::uint64_t channels = audio.channels;
    const float* source = audio.samples.data();
    const int n = segment.samples;

    if (static_cast<double> (audio.sampleRate) == sample_rate)
    {
        const std::int64_t left = static_cast<std::int64_t> (audio.frames) - frame;
        // Frames past the audio's end are not read; a position already beyond it gives 0 and the
        // silence stays.
        const int count = static_cast<int> (std::clamp<std::int64_t> (left, 0, n));
        for (int c = 0; c < segment.channel_count; ++c)
        {
            // An output channel the audio lacks takes the audio's last one, so mono sounds on
            // every channel.
            const std::uint64_t from = std::min<std::uint64_t> (static_cast<std::uint64_t> (c), channels - 1);
            float* out = segment.channels[c] + segment.offset;
            for (int i = 0; i < count; ++i)
                out[i] = ramp (g0, g1, i, n) * source[(static_cast<std::uint64_t> (frame) + static_cast<std::uint64_t> (i)) * channels + from];
        }
        return;
    }

    const double frames = static_cast<double> (audio.frames);
    for (int i = 0; i < n; ++i)
    {
        // Computed anew from the frame number, so rounding errors do not add up. With 44100 Hz
        // audio on a 48000 Hz device, frame 100 reads at 91.875: between frames 91 and 92,
        // weighted 0.875 towards the second.
        const double x = static_cast<double> (frame + i) * audio.sampleRate / sample_rate;
        if (x >= frames)
            return;
        const auto i0 = static_cast<std::uint64_t> (x);
        // The last frame has no successor and is blended with itself.
        const std::uint64_t i1 = std::min (i0 + 1, audio.frames - 1);
        const auto fraction = static_cast<float> (x - static_cast<double> (i0));
        const float g = ramp (g0, g1, i, n);
        for (int c = 0; c < segment.channel_count; ++c)
        {
            const std::uint64_t from = std::min<std::uint64_t> (static_cast<std::uint64_t> (c), channels - 1);
            const float a = source[i0 * channels + from];
            const float b = source[i1 * channels + from];
            segment.channels[c][segment.offset + i] = g * (a + (b - a) * fraction);
        }
    }
}

void Playback::renderStretchedPath (const Segment& segment, const PlaybackAudio& audio, float g0, float g1) noexcept
{
    const int n = segment.samples;
    renderStretched (audio, segment.position, n);
    const bool fading = crossfade_countdown > 0;
    // render lowers crossfade_countdown only after the chunk, so here it still tells how much of
    // the fade was left at the chunk's start.
    if (fading)
        interpolate (audio, segment.position / 100, n, plain);

    for (int c = 0; c < segment.channel_count; ++c)
    {
        const std::size_t k = c == 0 ? 0 : 1;
        float* out = segment.channels[c] + segment.offset;
        for (int i = 0; i < n; ++i)
        {
            const auto index = static_cast<std::size_t> (i);
            float value = stretch_out[k][index];
            if (fading)
            {
                // The stretched share. With a length of 960 it starts at 1/960 and reaches 1 on
                // the fade's last sample, also when the fade spans several chunks.
                const double w = std::min (1.0, static_cast<double> (i + 1 + crossfade_length - crossfade_countdown)
                                                    / static_cast<double> (crossfade_length));
                value = static_cast<float> (w * value + (1.0 - w) * plain[k][index]);
            }
            out[i] = ramp (g0, g1, i, n) * value;
        }
    }
}

// Resamples like renderPlain, but without gain and for exactly two channels. Places outside the
// audio are written as 0, because these buffers still hold an earlier chunk's samples.
void Playback::interpolate (const PlaybackAudio& audio, std::int64_t frame, int samples,
                            std::array<std::vector<float>, 2>& into) const noexcept
{
    const std::uint64_t channels = audio.channels;
    const std::array<std::uint64_t, 2> from { 0, channels > 1 ? 1u : 0u };
    const auto frames = static_cast<std::int64_t> (audio.frames);
    const bool same_rate = static_cast<double> (audio.sampleRate) == sample_rate;
    const float* source = audio.samples.data();

    for (int j = 0; j < samples; ++j)
    {
        const auto index = static_cast<std::size_t> (j);
        const std::int64_t f = frame + j;
        if (same_rate)
        {
            const bool inside = f >= 0 && f < frames;
            for (std::size_t k = 0; k < 2; ++k)
                into[k][index] = inside ? source[static_cast<std::uint64_t> (f) * channels + from[k]] : 0.0f;
            continue;
        }
        const double x = static_cast<double> (f) * audio.sampleRate / sample_rate;
        if (x < 0.0 || x >= static_cast<double> (frames))
        {
            into[0][index] = into[1][index] = 0.0f;
            continue;
        }
        const auto i0 = static_cast<std::uint64_t> (x);
        const std::uint64_t i1 = std::min (i0 + 1, audio.frames - 1);
        const auto fraction = static_cast<float> (x - static_cast<double> (i0));
        for (std::size_t k = 0; k < 2; ++k)
        {
            const float a = source[i0 * channels + from[k]];
            const float b = source[i1 * channels + from[k]];
            into[k][index] = a + (b - a) * fraction;
        }
    }
}

void Playback::renderStretched (const PlaybackAudio& audio, std::int64_t p, int samples) noexcept
{
    varispeed->setSpeed (stretch_speed);
    const std::array<const float*, 2> input { stretch_in[0].data(), stretch_in[1].data() };
    const std::array<float*, 2> output { stretch_out[0].data(), stretch_out[1].data() };
    const auto capacity = static_cast<std::int64_t> (stretch_in[0].size());

    // A position other than the expected one means the stretcher holds sound from elsewhere, for
    // example after chunks in which no audio could be played.
    if (! primed || p != expected_position)
    {
        // Feed the input between p and where the output latency reaches, so that the next
        // output is heard at p.
        const std::int64_t latency = varispeed->outputLatency();
        // The part of the latency still heard at the present speed; the rest runs at the pending
        // one. With a latency of 1000, a countdown of 400 and speeds 100 and 50, the input reaches
        // 40000 + 30000 hundredths, 700 samples, further.
        const std::int64_t d = switch_countdown > 0 && switch_countdown <= latency ? switch_countdown : latency;
        const std::int64_t end = p + varispeed->inputLatency() * std::int64_t { 100 } + d * advance_speed
                               + (latency - d) * pending_speed;
        const std::int64_t first = p / 100;
        const int count = static_cast<int> (std::clamp<std::int64_t> (end / 100 - first, 0, capacity));
        interpolate (audio, first, count, stretch_in);
        varispeed->reset (input.data(), count);
        stretch_input_position = end;
        primed = true;
    }

    const std::int64_t from = stretch_input_position / 100;
    // The position keeps its fraction between chunks, so no input is lost or fed twice: at speed
    // 50, two chunks of 3 samples from 0 take 1 and then 2 input samples.
    const std::int64_t to = (stretch_input_position + samples * std::int64_t { stretch_speed }) / 100;
    const int m = static_cast<int> (std::clamp<std::int64_t> (to - from, 0, capacity));
    interpolate (audio, from, m, stretch_in);
    varispeed->process (input.data(), m, output.data(), samples);
    stretch_input_position += samples * std::int64_t { stretch_speed };
    // Matches the next position render computes, unless the loop wraps, which clears primed
    // itself.
    expected_position = p + samples * std::int64_t { advance_speed };
}

// Works out each click's start afresh for every chunk, relative to its first sample. A negative
// start is a click already under way. No state is kept between chunks, apart from the last speed
// switch.
void Playback::mixClicks (const std::vector<double>& times, const std::vector<std::uint8_t>* accent_flags,
                          const std::vector<float>& normal, const std::vector<float>& accent, float level,
                          const Segment& segment) const noexcept
{
    if ((normal.empty() && accent.empty()) || times.empty())
        return;

    const std::int64_t p = segment.position;
    const auto longest = static_cast<std::int64_t> (std::max (normal.size(), accent.size()));
    // The first click whose sound can still reach into the chunk at speeds up to 200 %.
    const double earliest = static_cast<double> (p - (longest + 1) * 200) / (sample_rate * 100.0);
    // The binary search, like the break below, needs the times in ascending order.
    auto index = static_cast<std::size_t> (std::lower_bound (times.begin(), times.end(), earliest) - times.begin());
    const bool after_switch = previous_speed > 0 && p >= switch_position;

    // At 100 a click falls on a whole sample; at other speeds it keeps its hundredths until it is
    // converted to output samples.
    const auto position_of = [] (double t, int speed)
    { return speed == 100 ? std::llrint (t) * 100 : std::llrint (t * 100.0); };

    for (; index < times.size(); ++index)
    {
        const double t = times[index] * sample_rate;
        std::int64_t start = 0;
        const std::int64_t before = after_switch ? position_of (t, previous_speed) : 0;
        if (after_switch && before < switch_position)
        {
            // A click that began before the last speed switch stays where it was heard.
            start = floor_div (2 * (before - switch_position) + previous_speed, 2 * std::int64_t { previous_speed })
                  - (p - switch_position) / advance_speed;
        }
        else
        {
            const std::int64_t v = position_of (t, advance_speed);
            // Rounds to the nearest output sample: 130 hundredths ahead at speed 50 is 2.6
            // samples, and floor (310 / 100) gives 3.
            start = floor_div (2 * (v - p) + advance_speed, 2 * std::int64_t { advance_speed });
        }
        if (start >= segment.samples)
            break;
        // A beat without a flag of its own, because the list is shorter than the times, sounds as
        // a normal one.
        const bool accented = accent_flags != nullptr && index < accent_flags->size() && (*accent_flags)[index] != 0;
        add_click (accented ? accent : normal, level, start, segment.samples, segment.channels,
                   segment.channel_count, segment.offset);
    }
}

} // namespace velmora
