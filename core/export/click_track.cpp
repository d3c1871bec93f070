/*
 * Renders a click track in two passes over the same blocks: the first finds the loudest sample of
 * the mix, the second mixes again and writes with one gain for the whole file. plan_click_track
 * checks the options and fixes rate, channels and frame count, click_events turns beats and
 * markers into sorted file frames, and ClickMixer adds the sounds at those frames. The mixer's
 * cursor only moves forward within a pass, so blocks must come in order and reset() must run
 * between the passes.
 */
#include "core/export/click_track.h"

#include "core/beatmap/beat_map.h"
#include "core/clicks/click_sounds.h"
#include "core/export/export_error.h"
#include "core/song/playback_audio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace velmora
{
namespace
{

// 32767 / 32768: the loudest sample a 16-bit file holds without clamping.
constexpr double full_scale = 0.999969482421875;

// NaN compares false, so it is refused like a level out of range.
bool is_level (double level) noexcept
{
    return level >= 0.0 && level <= 1.0;
}

/** Runs body (i) for every i below n, mostly in runs of a fixed count, which the compiler
    vectorises (the file is built without trapping maths, so that it may select between
    results). */
template <typename Body>
void for_each_index (std::size_t n, Body&& body)
{
    // For n = 150, two runs of 64 cover 0 to 127 and the last loop covers 128 to 149.
    constexpr std::size_t run = 64;
    std::size_t i = 0;
    for (; i + run <= n; i += run)
        for (std::size_t k = 0; k < run; ++k)
            body (i + k);
    for (; i < n; ++i)
        body (i);
}

/** The largest magnitude in the block and `peak`; the block holds no NaN. */
double peak_of (const std::vector<double>& block, double peak)
{
    // Eight separate maxima keep one lane from waiting for another. Of 20 values, 16 go through
    // the lanes and 4 through the tail loop, and the lanes are folded into the peak last.
    constexpr std::size_t lanes = 8;
    std::array<double, lanes> highest {};
    std::size_t i = 0;
    for (; i + lanes <= block.size(); i += lanes)
        for (std::size_t k = 0; k < lanes; ++k)
            highest[k] = std::max (highest[k], std::abs (block[i + k]));
    for (; i < block.size(); ++i)
        peak = std::max (peak, std::abs (block[i]));
    for (const double h : highest)
        peak = std::max (peak, h);
    return peak;
}

// The nearest file frame to a time: 0.5 s at 48000 Hz is 24000. The -1 for an unusable time is
// dropped by click_events like any other negative frame.
std::int64_t frame_of (double time_seconds, std::uint32_t rate_hz) noexcept
{
    const double at = time_seconds * static_cast<double> (rate_hz);
    // A time that is not finite or far outside 64 bits lies in no file.
    if (! std::isfinite (at) || std::abs (at) > 9.0e18)
        return -1;
    // A time just before 0 can still land in the file: -0.00001 s at 48000 Hz is -0.48, which
    // rounds to frame 0.
    return std::llround (at);
}

} // namespace

ClickPlan plan_click_track (const BeatMap& map, const ClickOptions& options, const std::shared_ptr<const PlaybackAudio>& audio)
{
    check_audio_bits (options.bits);
    if (! is_level (options.beatLevel) || ! is_level (options.barLevel) || ! is_level (options.markerLevel)
        || ! is_level (options.songLevel))
        throw ExportError ("The levels of the click track are from 0 to 1.");

    ClickPlan plan;
    plan.format.bits = options.bits;
    if (options.withSong)
    {
        if (! has_song_audio (audio))
            throw ExportError (missing_audio_sentence ("The click track with the song in it"));
        check_audio_rate (audio->sampleRate);
        if (audio->channels > 8)
            throw ExportError ("The song has more than eight channels.");
        plan.format.sample_rate_hz = audio->sampleRate;
        // The check above holds the channels to eight, so the narrowing loses nothing.
        plan.format.channels = static_cast<std::uint16_t> (audio->channels);
        plan.frames = audio->frames;
    }
    else
    {
        check_audio_rate (options.sampleRate);
        plan.format.sample_rate_hz = options.sampleRate;
        plan.format.channels = 1;
        // Audio that is given but not mixed in still sets the length through song_seconds; 2.5 s
        // at 48000 Hz becomes 120000 frames.
        const double frames = std::round (static_cast<double> (options.sampleRate) * song_seconds (map, audio));
        // Far beyond the 4 GB limit, which the header check below then reports.
        plan.frames = frames >= 1.8e19 ? std::uint64_t { 1 } << 63 : static_cast<std::uint64_t> (frames);
    }
    // A length above 0 can still round to no frames: 0.00001 s at 48000 Hz is 0.48, which becomes
    // 0.
    if (plan.frames == 0)
        throw NothingToWrite ("The song has no length, so there is nothing to write.");
    (void) wav_header (plan.format, plan.frames);

    // Counts the same events that write_click_track later mixes, so the plan's totals match the
    // clicks in the file.
    for (const ClickEvent& event : click_events (map, options, plan.format.sample_rate_hz, plan.frames))
    {
        switch (event.kind)
        {
            case ClickKind::beat: ++plan.beatClicks; break;
            case ClickKind::bar: ++plan.barClicks; break;
            case ClickKind::marker: ++plan.markerClicks; break;
        }
    }
    return plan;
}

std::vector<ClickEvent> click_events (const BeatMap& map, const ClickOptions& options, std::uint32_t sample_rate_hz,
                                      std::uint64_t frames)
{
    // The ids of the beats that start a bar, so that each beat is classed by one lookup instead of
    // a search through the bars.
    std::unordered_set<std::int64_t> downbeats;
    for (const Bar& bar : *map.bars)
        if (bar.partial != "pickup")
            downbeats.insert (bar.startBeatId);

    const auto in_file = [frames] (std::int64_t frame) {
        // The sign is tested first, so the cast to unsigned never sees a negative frame.
        return frame >= 0 && static_cast<std::uint64_t> (frame) < frames;
    };
    std::vector<ClickEvent> events;
    for (const Beat& beat : *map.beats)
    {
        const std::int64_t frame = frame_of (beat.t, sample_rate_hz);
        if (in_file (frame))
            events.push_back ({ frame, downbeats.contains (beat.id) ? ClickKind::bar : ClickKind::beat, beat.t });
    }
    if (options.markers)
    {
        for (const Cue& cue : map.cues)
        {
            const std::int64_t frame = frame_of (cue.t, sample_rate_hz);
            if (in_file (frame))
                events.push_back ({ frame, ClickKind::marker, cue.t });
        }
    }
    // Must be stable, because the markers were added after the beats and have to stay behind them
    // at an equal frame. The mixer relies on the ascending order to skip finished clicks and to
    // stop at the end of its block.
    std::stable_sort (events.begin(), events.end(), [] (const ClickEvent& a, const ClickEvent& b) { return a.frame < b.frame; });
    return events;
}

// Expects the events sorted by frame. The audio is held only when the song is to be mixed in, so
// mix() takes a non-null pointer as the sign to add it.
ClickMixer::ClickMixer (std::vector<ClickEvent> events_, const ClickOptions& options_, const ClickPlan& plan,
                        std::shared_ptr<const PlaybackAudio> audio_)
    : events (std::move (events_)),
      beat_sound (make_sine_click (1000.0, plan.format.sample_rate_hz)),
      bar_sound (make_sine_click (2000.0, plan.format.sample_rate_hz)),
      marker_sound (make_triangle_click (plan.format.sample_rate_hz)),
      options (options_),
      audio (options_.withSong ? std::move (audio_) : nullptr),
      channels (plan.format.channels)
{
    // How far before a block a click may start and still be heard in it.
    lookback = static_cast<std::int64_t> (std::max ({ beat_sound.size(), bar_sound.size(), marker_sound.size() }));
}

// Builds the block afresh: silence, then the song, then every click that overlaps the frames from
// start up to, but not including, stop.
void ClickMixer::mix (std::uint64_t f, std::size_t n, std::vector<double>& block)
{
    block.assign (n * channels, 0.0);
    if (audio != nullptr)
    {
        const std::size_t first = static_cast<std::size_t> (f) * channels;
        // Limits the read to the samples left after first, so a song that ends early leaves the
        // rest of the block silent. The inner min keeps the subtraction from wrapping when first
        // lies past the end.
        const std::size_t count = std::min (block.size(), audio->samples.size() - std::min (first, audio->samples.size()));
        const float* song = audio->samples.data() + first;
        const double level = options.songLevel;
        for_each_index (count, [&] (std::size_t i) {
            const double x = song[i];
            // NaN and the infinities fail this comparison and become 0. That meets peak_of's
            // demand for a block without NaN, and keeps an infinite peak from turning the gain
            // into 0.
            block[i] = std::abs (x) <= std::numeric_limits<double>::max() ? x * level : 0.0;
        });
    }

    const auto start = static_cast<std::int64_t> (f);
    const auto stop = start + static_cast<std::int64_t> (n);
    // Passes an event only when even the longest sound would be over by start. With a lookback of
    // 1000 and a block from 16384, an event at 15384 is passed and one at 15385 is kept.
    while (cursor < events.size() && events[cursor].frame + lookback <= start)
        ++cursor;
    // A separate index walks on from the cursor, because a click in this block may still be
    // sounding in the next one.
    for (std::size_t e = cursor; e < events.size() && events[e].frame < stop; ++e)
    {
        const ClickEvent& event = events[e];
        const std::vector<float>& sound = event.kind == ClickKind::bar      ? bar_sound
                                          : event.kind == ClickKind::marker ? marker_sound
                                                                            : beat_sound;
        const double level = event.kind == ClickKind::bar      ? options.barLevel
                             : event.kind == ClickKind::marker ? options.markerLevel
                                                               : options.beatLevel;
        // Only the overlap of sound and block is added. A sound of 1000 frames at 16000 fills
        // 16000 to 16383 in the first block; the next block goes on from 16384 to 16999, starting
        // at index 384 of the sound. For a shorter sound that has already ended, the loop does not
        // run.
        const std::int64_t to = std::min (event.frame + static_cast<std::int64_t> (sound.size()), stop);
        for (std::int64_t k = std::max (start, event.frame); k < to; ++k)
        {
            const double value = static_cast<double> (sound[static_cast<std::size_t> (k - event.frame)]) * level;
            double* frame = &block[static_cast<std::size_t> (k - start) * channels];
            // The click is mono and goes into every channel alike. It is added, so overlapping
            // clicks and the song can sum to more than 1 until the gain is applied.
            for (std::size_t c = 0; c < channels; ++c)
                frame[c] += value;
        }
    }
}

ClickResult write_click_track (const BeatMap& map, const ClickOptions& options, const std::shared_ptr<const PlaybackAudio>& audio,
                               WavSink& sink, const WriterProgress& progress, const std::atomic<bool>* cancel)
{
    const ClickPlan plan = plan_click_track (map, options, audio);
    ClickMixer mixer (click_events (map, options, plan.format.sample_rate_hz, plan.frames), options, plan, audio);
    const auto total = static_cast<double> (plan.frames);
    std::vector<double> block;

    ClickResult result;
    for (std::uint64_t f = 0; f < plan.frames; f += export_block_frames)
    {
        throw_if_cancelled (cancel);
        const std::size_t n = static_cast<std::size_t> (std::min<std::uint64_t> (export_block_frames, plan.frames - f));
        mixer.mix (f, n, block);
        result.peak = peak_of (block, result.peak);
        report_progress (progress, 0.25 * static_cast<double> (f + n) / total);
    }
    // A quiet mix is not raised, and silence takes the 1.0 branch without a division by 0. A peak
    // of 1.6 gives a gain of about 0.625, which keeps the balance between clicks and song.
    result.gain = result.peak > full_scale ? full_scale / result.peak : 1.0;

    // The sink is begun only after the measuring pass, so a refusal by the plan or a cancel while
    // measuring leaves it untouched.
    sink.begin (plan.format, plan.frames);
    // The measuring pass left the cursor near the last events; without the reset the earlier
    // clicks would be missing from the file.
    mixer.reset();
    std::vector<float> out;
    for (std::uint64_t f = 0; f < plan.frames; f += export_block_frames)
    {
        throw_if_cancelled (cancel);
        const std::size_t n = static_cast<std::size_t> (std::min<std::uint64_t> (export_block_frames, plan.frames - f));
        mixer.mix (f, n, block);
        out.resize (block.size());
        const double gain = result.gain;
        for_each_index (block.size(), [&] (std::size_t i) {
            // The gain already brings the peak down to full_scale; the clamp catches a product
            // that rounding leaves just above it.
            out[i] = static_cast<float> (std::clamp (gain * block[i], -full_scale, full_scale));
        });
        (void) sink.write (out);
        report_progress (progress, 0.25 + 0.75 * static_cast<double> (f + n) / total);
    }
    sink.finish();
    return result;
}

} // namespace velmora
