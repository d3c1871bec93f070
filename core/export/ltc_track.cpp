#include "core/export/ltc_track.h"

#include "core/export/export_error.h"
#include "core/export/ltc_signal.h"
#include "core/song/playback_audio.h"
#include "core/time/frame_rate.h"
#include "core/time/timecode_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora
{
namespace
{

constexpr double rise_seconds = 0.00003;

std::string day_text (std::int64_t frame, int rate_index)
{
    return format_timecode (timecode_of_day_frame (frame, rate_index), rate_index);
}

std::string count_text_of (std::int64_t frame, int rate_index)
{
    return format_timecode (frames_to_timecode (frame, rate_index), rate_index);
}

} // namespace

LtcPlan plan_ltc (const BeatMap& map, const LtcOptions& options, const std::shared_ptr<const PlaybackAudio>& audio)
{
    const int rate_index = options.timecode.rate;
    if (! is_timecode_rate (rate_index))
        throw ExportError ("Timecode audio (LTC) runs at 24, 25, 29.97 (DF or NDF) or 30 fps, not at "
                           + frame_rate_name (rate_index) + ". Choose one of those rates.");
    check_audio_bits (options.bits);
    if (! (options.preroll >= 0.0 && options.preroll <= 600.0))
        throw ExportError ("The pre-roll is from 0 to 600 seconds.");
    if (! (options.level >= -60.0 && options.level <= 0.0))
        throw ExportError ("The level of the timecode is from -60 to 0 dBFS.");

    LtcPlan plan;
    plan.format.bits = options.bits;
    std::uint64_t song_frames = 0;
    if (options.stereo)
    {
        if (! has_song_audio (audio))
            throw ExportError (missing_audio_sentence ("The timecode with the song beside it"));
        check_audio_rate (audio->sampleRate);
        plan.format.sample_rate_hz = audio->sampleRate;
        plan.format.channels = 2;
        song_frames = audio->frames;
    }
    else
    {
        check_audio_rate (options.sampleRate);
        plan.format.sample_rate_hz = options.sampleRate;
        plan.format.channels = 1;
        const double frames = std::round (song_seconds (map, audio) * static_cast<double> (options.sampleRate));
        // Far beyond a day of timecode and the 4 GB limit, which the checks below report.
        song_frames = frames >= 1.0e15 ? std::uint64_t { 1'000'000'000'000'000 } : static_cast<std::uint64_t> (frames);
    }
    if (song_frames == 0)
        throw ExportError ("The song has no length, so there is nothing to write.");

    const std::uint32_t rate_hz = plan.format.sample_rate_hz;
    plan.preroll = std::llround (static_cast<double> (rate_hz) * options.preroll);
    plan.frames = song_frames + static_cast<std::uint64_t> (plan.preroll);
    (void) wav_header (plan.format, plan.frames);

    plan.startFrame = start_timecode (options.timecode).to_frames (rate_index);
    const LtcGenerator generator (rate_index, rate_hz, plan.startFrame, plan.preroll, 1.0, rise_seconds);
    const std::int64_t first = generator.frame_at (0);
    const std::int64_t last = generator.frame_at (static_cast<std::int64_t> (plan.frames) - 1);
    const std::int64_t day = timecode_frames_per_day (rate_index);
    if (plan.startFrame < 0)
        throw ExportError ("The song would start at " + count_text_of (plan.startFrame, rate_index)
                           + ", before 00:00:00:00, and timecode audio (LTC) has no time before it. Choose a later start (01:00:00:00 is usual).");
    if (last >= day)
        throw ExportError ((plan.startFrame < day ? "The song would run to " + count_text_of (last, rate_index)
                                                  : "The song would start at " + count_text_of (plan.startFrame, rate_index))
                           + ", and timecode audio (LTC) counts only to the last frame before 24:00:00:00 and then starts again at 00:00:00:00. Choose an earlier start.");

    plan.throughMidnight = first < 0;
    plan.firstTimecode = day_text (first, rate_index);
    plan.startTimecode = day_text (plan.startFrame, rate_index);
    plan.lastTimecode = day_text (last, rate_index);
    return plan;
}

void write_ltc (const BeatMap& map, const LtcOptions& options, const std::shared_ptr<const PlaybackAudio>& audio,
                WavSink& sink, const WriterProgress& progress, const std::atomic<bool>* cancel)
{
    const LtcPlan plan = plan_ltc (map, options, audio);
    const double amplitude = std::pow (10.0, options.level / 20.0);
    LtcGenerator generator (options.timecode.rate, plan.format.sample_rate_hz, plan.startFrame, plan.preroll, amplitude,
                            rise_seconds);
    sink.begin (plan.format, plan.frames);

    std::vector<float> ltc (export_block_frames);
    std::vector<float> both;
    for (std::uint64_t f = 0; f < plan.frames; f += export_block_frames)
    {
        throw_if_cancelled (cancel);
        const std::size_t n = static_cast<std::size_t> (std::min<std::uint64_t> (export_block_frames, plan.frames - f));
        const std::span<float> block (ltc.data(), n);
        generator.fill (static_cast<std::int64_t> (f), block);
        if (! options.stereo)
        {
            (void) sink.write (block);
        }
        else
        {
            both.assign (2 * n, 0.0f);
            const std::size_t channels = audio->channels;
            for (std::size_t i = 0; i < n; ++i)
            {
                const std::int64_t song_frame = static_cast<std::int64_t> (f + i) - plan.preroll;
                if (song_frame >= 0 && static_cast<std::uint64_t> (song_frame) < audio->frames)
                {
                    const float* frame = &audio->samples[static_cast<std::size_t> (song_frame) * channels];
                    double sum = 0.0;
                    for (std::size_t c = 0; c < channels; ++c)
                        sum += frame[c];
                    both[2 * i] = static_cast<float> (sum / static_cast<double> (channels));
                }
                both[2 * i + 1] = block[i];
            }
            (void) sink.write (both);
        }
        report_progress (progress, static_cast<double> (f + n) / static_cast<double> (plan.frames));
    }
    sink.finish();
}

} // namespace velmora
