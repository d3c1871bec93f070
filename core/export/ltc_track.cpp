/*
 * Plans a linear timecode audio file and streams it to a sink, mono or with the song on the other
 * channel. plan_ltc checks the options, sizes the file and finds the timecodes at its first
 * sample, at the song's start and at its last sample. write_ltc runs that plan itself before it
 * begins the sink, so a refused plan leaves the sink untouched. Its signal comes from one
 * LtcGenerator copied into each lane of a BlockMaker, whose threads fill small rings of blocks
 * ahead while the writer takes them in file order. One mutex guards the lanes' counters, and the
 * counters decide who may touch a ring slot.
 */
#include "core/export/ltc_track.h"

#include "core/export/export_error.h"
#include "core/export/ltc_signal.h"
#include "core/song/playback_audio.h"
#include "core/threads/usable_processors.h"
#include "core/time/frame_rate.h"
#include "core/time/timecode_text.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora
{
namespace
{

// Given to the generator by both the plan and the writer; 30 microseconds is about 1.4 samples at
// 48 kHz.
constexpr double rise_seconds = 0.00003;

// Wraps the frame into one day first, so a pre-roll that begins before midnight reads as the day
// before: frame -25 at 25 fps is 23:59:59:00.
std::string day_text (std::int64_t frame, int rate_index)
{
    return format_timecode (timecode_of_day_frame (frame, rate_index), rate_index);
}

// Does not wrap, unlike day_text, so a refusal can name a time before 00:00:00:00 or past the end
// of the day.
std::string count_text_of (std::int64_t frame, int rate_index)
{
    return format_timecode (frames_to_timecode (frame, rate_index), rate_index);
}

/** Makes the blocks of an LTC file ahead of its writer, on a few threads that each make every
    lanes-th block with a generator of their own (a generator keeps one frame's bits), and hands
    them over in order. Making the signal costs about twice what writing it does; the blocks are
    the same as one generator makes them one after another. */
class BlockMaker
{
public:
    BlockMaker (const LtcGenerator& generator, std::uint64_t frames_) : frames (frames_)
    {
        // A processor count of 0 still gives one lane, and 16 gives four.
        const std::size_t lanes = std::clamp<std::size_t> (usable_processor_count(), 1, max_lanes);
        for (std::size_t w = 0; w < lanes; ++w)
            lane_list.push_back (std::make_unique<Lane> (generator));
        threads.reserve (lanes);
        try
        {
            for (std::size_t w = 0; w < lanes; ++w)
                threads.emplace_back ([this, w] { make_blocks (w); });
        }
        catch (...)
        {
            // Not a thread to be had for every lane (the system or the memory for one refuses):
            // this thread makes each block as it is asked. Left running, the lanes' threads would
            // wait for ever on a writer that never comes.
            stop();
            lane_list.resize (1);
            lane_list[0]->ring.resize (1);
            // Set only after stop() has joined the threads that did start, so next() can use lane
            // 0's generator and its single slot without the lock.
            on_demand = true;
        }
    }

    ~BlockMaker() { stop(); }

    /** The next block of the file, valid until the next call. @throws what a generator threw */
    std::span<const float> next()
    {
        // Blocks are dealt out in turn: with four lanes, block 5 is lane 1's block k = 1 and lies
        // in its ring slot 1. make_blocks must use the same mapping.
        const std::size_t b = taken++;
        const std::uint64_t first = b * export_block_frames;
        // The last block holds just the samples that remain. The subtraction relies on the caller
        // asking for no block that starts past the end, or it would wrap.
        const std::size_t n = static_cast<std::size_t> (std::min<std::uint64_t> (export_block_frames, frames - first));
        if (on_demand)
        {
            auto& block = lane_list[0]->ring[0];
            block.resize (n);
            lane_list[0]->generator.fill (static_cast<std::int64_t> (first), block);
            return block;
        }
        std::unique_lock<std::mutex> lock (mutex);
        if (b > 0)
        {
            // The block handed out by the previous call is given back only now, because the caller
            // was still reading it in place. Freeing it earlier would let its lane overwrite the
            // samples.
            ++lane_list[(b - 1) % lane_list.size()]->freed;
            changed.notify_all();
        }
        Lane& lane = *lane_list[b % lane_list.size()];
        const std::size_t k = b / lane_list.size();
        // A lane that failed has stopped for good, so the wait must also end on a failure. Blocks
        // it made before failing are still handed over, and the exception surfaces at the first
        // block that is absent, just as it would with a single generator.
        changed.wait (lock, [&] { return lane.made > k || lane.failure; });
        if (lane.made <= k)
            std::rethrow_exception (lane.failure);
        return { lane.ring[k % ring_size].data(), n };
    }

private:
    static constexpr std::size_t max_lanes = 4;
    static constexpr std::size_t ring_size = 4;

    // One thread's share of the work. The slots get their full size here and are not resized while
    // threads run, so the pointers given to the writer stay good. made, freed and failure are read
    // and written under the mutex, while the samples are filled outside it.
    struct Lane
    {
        explicit Lane (const LtcGenerator& g) : generator (g), ring (ring_size, std::vector<float> (export_block_frames)) {}
        LtcGenerator generator;
        std::vector<std::vector<float>> ring;
        std::size_t made = 0;  ///< blocks of this lane made so far
        std::size_t freed = 0; ///< of them, those the writer is done with
        std::exception_ptr failure;
    };

    void make_blocks (std::size_t w)
    {
        Lane& lane = *lane_list[w];
        for (std::size_t k = 0;; ++k)
        {
            // Lane w makes blocks w, w + lanes, w + 2 x lanes and so on; a lane whose first block
            // already lies past the end returns at once.
            const std::uint64_t first = (w + k * lane_list.size()) * export_block_frames;
            if (first >= frames)
                return;
            {
                std::unique_lock<std::mutex> lock (mutex);
                // Waits while the ring is full: with nothing freed, k = 4 would reuse slot 0,
                // which still holds block 0. The writer frees only blocks already made, so freed
                // never exceeds k and the unsigned difference cannot wrap.
                changed.wait (lock, [&] { return stopping || k - lane.freed < ring_size; });
                if (stopping)
                    return;
            }
            const std::size_t n = static_cast<std::size_t> (std::min<std::uint64_t> (export_block_frames, frames - first));
            try
            {
                // Runs without the lock so that the lanes work side by side. The writer does not
                // look at this slot until made has passed k.
                lane.generator.fill (static_cast<std::int64_t> (first), std::span<float> (lane.ring[k % ring_size].data(), n));
            }
            catch (...)
            {
                const std::lock_guard<std::mutex> lock (mutex);
                lane.failure = std::current_exception();
                changed.notify_all();
                return;
            }
            const std::lock_guard<std::mutex> lock (mutex);
            // Raised under the lock after the fill, which makes the finished samples visible to
            // the writer that sees the new count.
            lane.made = k + 1;
            changed.notify_all();
        }
    }

    void stop()
    {
        {
            // The flag is set under the mutex so that a thread between testing its condition and
            // going to sleep cannot miss the wake-up. A thread in the middle of a fill finishes
            // that block first. A second call finds no threads and does nothing more.
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
            changed.notify_all();
        }
        threads.clear(); // joins
    }

    std::uint64_t frames;
    std::vector<std::unique_ptr<Lane>> lane_list;
    std::size_t taken = 0;
    bool on_demand = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    std::vector<std::jthread> threads;
};

} // namespace

LtcPlan plan_ltc (const BeatMap& map, const LtcOptions& options, const std::shared_ptr<const PlaybackAudio>& audio)
{
    const int rate_index = options.timecode.rate;
    if (! is_timecode_rate (rate_index))
        throw ExportError ("Timecode audio (LTC) runs at 24, 25, 29.97 (DF or NDF) or 30 fps, not at "
                           + frame_rate_name (rate_index) + ". Choose one of those rates.");
    check_audio_bits (options.bits);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too; the
    // level check does the same.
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
        // With the song beside it the file takes the song's own sample rate, so no resampling is
        // needed, and options.sampleRate is not used.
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
        throw NothingToWrite ("The song has no length, so there is nothing to write.");

    const std::uint32_t rate_hz = plan.format.sample_rate_hz;
    plan.preroll = std::llround (static_cast<double> (rate_hz) * options.preroll);
    // The header made next is thrown away; it is built here so that a file too large for it is
    // refused at planning.
    plan.frames = song_frames + static_cast<std::uint64_t> (plan.preroll);
    (void) wav_header (plan.format, plan.frames);

    plan.startFrame = start_timecode (options.timecode).to_frames (rate_index);
    // Serves only to map samples to frames, so the amplitude of 1.0 has no effect.
    const LtcGenerator generator (rate_index, rate_hz, plan.startFrame, plan.preroll, 1.0, rise_seconds);
    // Sample plan.preroll is where the start frame begins, so sample 0 lies earlier: a one-second
    // pre-roll before 01:00:00:00 at 25 fps gives frame 90000 - 25 = 89975, or 00:59:59:00.
    const std::int64_t first = generator.frame_at (0);
    const std::int64_t last = generator.frame_at (static_cast<std::int64_t> (plan.frames) - 1);
    const std::int64_t day = timecode_frames_per_day (rate_index);
    if (plan.startFrame < 0)
        throw PlacementError ("The song would start at " + count_text_of (plan.startFrame, rate_index)
                                  + ", before 00:00:00:00, and timecode audio (LTC) has no time before it.",
                              "Choose a later start (01:00:00:00 is usual).");
    // The file's last sample belongs to the song, so last is never below the start frame and this
    // one test also catches a start past the day. The sentence then names whichever of the two is
    // out of range.
    if (last >= day)
        throw PlacementError ((plan.startFrame < day ? "The song would run to " + count_text_of (last, rate_index)
                                                     : "The song would start at " + count_text_of (plan.startFrame, rate_index))
                                  + ", and timecode audio (LTC) counts only to the last frame before 24:00:00:00 and then starts again at 00:00:00:00.",
                              "Choose an earlier start.");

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
    // Decibels to a linear factor: 0 dBFS gives 1.0, and -18 gives about 0.126.
    const double amplitude = std::pow (10.0, options.level / 20.0);
    const LtcGenerator generator (options.timecode.rate, plan.format.sample_rate_hz, plan.startFrame, plan.preroll, amplitude,
                                  rise_seconds);
    sink.begin (plan.format, plan.frames);

    BlockMaker maker (generator, plan.frames);
    std::vector<float> both;
    for (std::uint64_t f = 0; f < plan.frames; f += export_block_frames)
    {
        throw_if_cancelled (cancel);
        // Must be called exactly once per turn, as the maker counts blocks itself and does not see
        // f.
        const std::span<const float> block = maker.next();
        const std::size_t n = block.size();
        if (! options.stereo)
        {
            (void) sink.write (block);
        }
        else
        {
            // Zeroing the buffer each time is what makes the left channel silent during the
            // pre-roll.
            both.assign (2 * n, 0.0f);
            const std::size_t channels = audio->channels;
            for (std::size_t i = 0; i < n; ++i)
            {
                // Negative during the pre-roll: at 48 kHz with 2 seconds of it, file sample 96000
                // is song frame 0. The sign is tested before the cast to unsigned below.
                const std::int64_t song_frame = static_cast<std::int64_t> (f + i) - plan.preroll;
                if (song_frame >= 0 && static_cast<std::uint64_t> (song_frame) < audio->frames)
                {
                    const float* frame = &audio->samples[static_cast<std::size_t> (song_frame) * channels];
                    double sum = 0.0;
                    for (std::size_t c = 0; c < channels; ++c)
                        sum += frame[c];
                    // The mean rather than the sum, so the mix is never louder than the loudest
                    // channel: 0.6 and 0.2 give 0.4.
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
