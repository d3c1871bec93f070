/*
 * Checks timecode audio from the single frame up to the finished WAV file. ltc_frame_bits is
 * tested for the 80 bits of a label, LtcGenerator for the waveform made of them, plan_ltc for
 * sizes, labels and refusals, and write_ltc for what reaches a sink. One test hands the files to
 * the separate ltc_reader program, so that libltc judges them. The last test refuses the writing
 * thread's memory at one point after another and requires the write to end.
 */
#include "core/export/ltc_signal.h"
#include "core/export/ltc_track.h"

#include "core/export/export_error.h"
#include "core/threads/usable_processors.h"
#include "core/time/timecode_text.h"
#include "tests/core/export/export_test_support.h"
#include "tests/support/error_text.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/map_builder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

namespace
{

using velmora::LtcOptions;
using velmora::Timecode;
using velmora::test::build_map;
using velmora::test::error_text_of;
using velmora::test::make_audio;
using velmora::test::MemorySink;

// Rate indices as the timecode functions take them. The first five can be sent as LTC; 50 fps is
// here for the refusals.
constexpr int fps_24 = 0, fps_25 = 1, fps_df = 2, fps_ndf = 3, fps_30 = 4, fps_50 = 5;

// Reads width bits from index at on, lowest bit first, as LTC sends them. For frame 17 the units
// are 1, 1, 1, 0 at bits 0 to 3 and the tens 1, 0 at bits 8 and 9, so two calls give 7 and 1, and
// 7 + 10 * 1 = 17.
std::int64_t field (const velmora::LtcBits& bits, int at, int width)
{
    std::int64_t value = 0;
    for (int b = 0; b < width; ++b)
        value |= std::int64_t { bits[static_cast<std::size_t> (at + b)] } << b;
    return value;
}

TEST (LtcFrameBits, FollowTheSmpteLayout)
{
    // polarity_bit is the place of the bit that evens out the number of ones: 59 at 25 fps, 27 at
    // the other rates here.
    struct Case { const char* name; int rate; Timecode tc; int polarity_bit; };
    const Case cases[] = {
        { "24 fps", fps_24, { false, 23, 59, 58, 23 }, 27 },
        { "25 fps", fps_25, { false, 1, 23, 45, 17 }, 59 },
        { "29.97 DF", fps_df, { false, 12, 34, 56, 28 }, 27 },
        { "29.97 NDF", fps_ndf, { false, 0, 0, 0, 0 }, 27 },
        { "30 fps", fps_30, { false, 9, 8, 7, 6 }, 27 },
    };
    for (const auto& c : cases)
    {
        const auto bits = velmora::ltc_frame_bits (c.tc, c.rate);
        EXPECT_EQ (field (bits, 0, 4) + 10 * field (bits, 8, 2), c.tc.frames) << c.name;
        EXPECT_EQ (field (bits, 16, 4) + 10 * field (bits, 24, 3), c.tc.seconds) << c.name;
        EXPECT_EQ (field (bits, 32, 4) + 10 * field (bits, 40, 3), c.tc.minutes) << c.name;
        EXPECT_EQ (field (bits, 48, 4) + 10 * field (bits, 56, 2), c.tc.hours) << c.name;
        EXPECT_EQ (bits[10], c.rate == fps_df ? 1 : 0) << c.name << ": drop-frame flag";
        EXPECT_EQ (field (bits, 64, 16), 0b1011111111111100) << c.name << ": sync word 0011111111111101, sent first bit first";
        int ones = 0;
        for (const auto bit : bits)
            ones += bit;
        // A frame has 80 edges and one more for each one bit. An even count of ones therefore
        // makes an even count of edges, so the signal ends at the level it came from and the next
        // frame starts with a rising edge again.
        EXPECT_EQ (ones % 2, 0) << c.name << ": even parity";
        const int other = c.polarity_bit == 27 ? 59 : 27;
        EXPECT_EQ (bits[static_cast<std::size_t> (other)], 0) << c.name << ": the other polarity place";
        // Eight groups of four user bits lie between the digits. The first two are checked whole,
        // the next five by their first bit, the last by bits 60 and 63.
        for (const int user : { 4, 5, 6, 7, 12, 13, 14, 15, 20, 28, 36, 44, 52, 60, 63 })
            EXPECT_EQ (bits[static_cast<std::size_t> (user)], 0) << c.name << ": user bit " << user;
    }
    // The fields of 01:23:45:16 and the sync word hold 23 ones, so the polarity bit carries one;
    // those of 01:23:45:17 hold 24.
    EXPECT_EQ (velmora::ltc_frame_bits ({ false, 1, 23, 45, 16 }, fps_25)[59], 1);
    EXPECT_EQ (velmora::ltc_frame_bits ({ false, 1, 23, 45, 17 }, fps_25)[59], 0);
    EXPECT_EQ (velmora::ltc_frame_bits ({ false, 1, 23, 45, 16 }, fps_30)[27], 1);
}

TEST (LtcFrameBits, DropFrameNumberingSkipsTheFirstTwoLabelsOfAMinute)
{
    // The first 1800 frames use the labels 00:00:00;00 to 00:00:59;29. The next minute has no ;00
    // and ;01, so frame 1800 is ;02.
    const Timecode after = velmora::timecode_of_day_frame (1800, fps_df);
    EXPECT_EQ (velmora::format_timecode (velmora::timecode_of_day_frame (1799, fps_df), fps_df), "00:00:59;29");
    EXPECT_EQ (velmora::format_timecode (after, fps_df), "00:01:00;02");
    EXPECT_EQ (velmora::ltc_frame_bits (after, fps_df)[10], 1);
    EXPECT_EQ (velmora::format_timecode (velmora::timecode_of_day_frame (-1, fps_30), fps_30), "23:59:59:29") << "floored into the day";
    // At 30 labels a second a day has 2592000. Two are skipped in 1296 of its 1440 minutes, and
    // 2592000 - 2592 = 2589408.
    EXPECT_EQ (velmora::timecode_frames_per_day (fps_df), 2589408);
    EXPECT_EQ (velmora::timecode_frames_per_day (fps_25), 2160000);
}

// A bad label is refused with an exception, not wrapped or clamped. Checking the range of the
// fields is not enough at 29.97 DF, where 00:01:00;01 looks valid but does not exist.
TEST (LtcFrameBits, RefuseWhatCannotBeSent)
{
    struct Case { const char* name; int rate; Timecode tc; const char* message; };
    const Case cases[] = {
        { "negative", fps_25, { true, 0, 0, 1, 0 }, "The timecode -00:00:01:00 cannot be sent as LTC." },
        { "hour 24", fps_25, { false, 24, 0, 0, 0 }, "The timecode 24:00:00:00 cannot be sent as LTC." },
        { "minute 60", fps_25, { false, 0, 60, 0, 0 }, "The timecode 00:60:00:00 cannot be sent as LTC." },
        { "second 60", fps_25, { false, 0, 0, 60, 0 }, "The timecode 00:00:60:00 cannot be sent as LTC." },
        { "frame 25 at 25 fps", fps_25, { false, 0, 0, 0, 25 }, "The timecode 00:00:00:25 cannot be sent as LTC." },
        { "a skipped drop-frame label", fps_df, { false, 0, 1, 0, 1 }, "The timecode 00:01:00;01 cannot be sent as LTC." },
        { "50 fps", fps_50, { false, 0, 0, 0, 0 },
          "Timecode audio (LTC) runs at 24, 25, 29.97 (DF or NDF) or 30 fps, not at 50 fps." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (error_text_of<velmora::ExportError> ([&] { (void) velmora::ltc_frame_bits (c.tc, c.rate); }), c.message) << c.name;
    EXPECT_NO_THROW ((void) velmora::ltc_frame_bits ({ false, 0, 10, 0, 0 }, fps_df)) << "every tenth minute keeps its labels";
    EXPECT_EQ (error_text_of<velmora::ExportError> ([] { velmora::LtcGenerator (fps_25, 7999, 0, 0, 1.0, 0.00003); }),
               "Timecode audio needs a sample rate of at least 8 kHz.");
}

TEST (LtcSignal, TheSongStartsOnARisingEdgeAtItsFirstSample)
{
    // 25 fps at 48 kHz: 1920 samples a frame, 12 a half-bit; the song's frame starts at 1000.
    velmora::LtcGenerator generator (fps_25, 48000, 90000, 1000, 0.5, 0.00003);
    // The generator starts day frame 90000, 01:00:00:00 at 25 fps, at sample 1000 with a level of
    // 0.5. Its first edge crosses zero right there, so 999 is still low and 1001 already high.
    EXPECT_NEAR (generator.sample (1000), 0.0f, 1e-6) << "the edge is centred on the song's first sample";
    EXPECT_LT (generator.sample (999), 0.0f);
    EXPECT_GT (generator.sample (1001), 0.0f);
    // A rise of 0.00003 s is 1.44 samples at 48 kHz, so the level is full here, well before the
    // next possible edge at 1012.
    EXPECT_FLOAT_EQ (generator.sample (1003), 0.5f) << "the edge is over within the rise time";
    EXPECT_FLOAT_EQ (generator.sample (990), -0.5f) << "the frame before ends low";
    EXPECT_EQ (generator.frame_at (1000), 90000);
    EXPECT_EQ (generator.frame_at (999), 89999);
    EXPECT_EQ (generator.frame_at (1000 - 1920), 89999);
    // Frame 89999 covers samples -920 to 999, so -921 falls into 89998. A division that cuts
    // towards zero would make -1921 / 1920 into -1 and give 89999.
    EXPECT_EQ (generator.frame_at (1000 - 1921), 89998);

    // Negative indices are floored too: a generator without pre-roll reads frame -1 before 0.
    velmora::LtcGenerator early (fps_25, 48000, 0, 0, 1.0, 0.00003);
    // The frame number stays -1, while the label sent for that frame wraps to 23:59:59:24.
    EXPECT_EQ (early.frame_at (-1), -1);
    EXPECT_FLOAT_EQ (early.sample (-5), -1.0f) << "the day's last frame ends low";
    std::vector<float> block (4);
    // The block holds samples -2 to 1, so block[2] is sample 0, the middle of the rising edge.
    early.fill (-2, block);
    EXPECT_NEAR (block[2], 0.0f, 1e-6);
}

TEST (LtcSignal, EveryFrameHoldsOneEdgePerBitAndOneMoreForEachOne)
{
    // At 30 fps and 48 kHz a frame is exactly 1600 samples, 10 a half-bit; count sign changes.
    velmora::LtcGenerator generator (fps_30, 48000, 3600 * 30, 0, 1.0, 0.00003);
    // Day frame 108000 is 01:00:00:00. Its ones are the single bit of the hour and the 13 of the
    // sync word, so 80 + 14 = 94 edges are expected.
    const auto bits = velmora::ltc_frame_bits (velmora::timecode_of_day_frame (3600 * 30, fps_30), fps_30);
    int ones = 0;
    for (const auto bit : bits)
        ones += bit;
    int changes = 0;
    // Starting from the low end of the frame before makes the edge at sample 0 count. The edge at
    // 1600 belongs to the next frame.
    float before = generator.sample (-1);
    for (std::int64_t s = 0; s < 1600; ++s)
    {
        const float now = generator.sample (s);
        // The edges sit on the sample of a half-bit boundary, so count zero and sign flips once.
        if ((before < 0.0f && now >= 0.0f) || (before > 0.0f && now <= 0.0f))
            ++changes;
        before = now;
    }
    EXPECT_EQ (changes, 80 + ones);
}

LtcOptions options_at (int rate, Timecode start)
{
    LtcOptions options;
    options.timecode.rate = rate;
    // The offset is in seconds, so the label is converted at its own rate, with 0.0 as the offset
    // of that conversion.
    options.timecode.offset = start.to_seconds ({ rate, 0.0, velmora::timecode_rounding_nearest });
    return options;
}

TEST (LtcPlan, SizesTheFileAndNamesItsTimecodes)
{
    const auto map = build_map ({ { 4 } }, 0.0, 0.5, 10.0);
    LtcOptions options = options_at (fps_25, { false, 1, 0, 0, 0 });
    options.preroll = 10.0;
    const auto plan = velmora::plan_ltc (map, options, nullptr);
    EXPECT_EQ (plan.frames, 960000u);
    EXPECT_EQ (plan.preroll, 480000);
    // This is the frame at the song's start, 3600 * 25, not the file's first one, which lies 250
    // frames earlier because of the pre-roll.
    EXPECT_EQ (plan.startFrame, 90000);
    EXPECT_EQ (plan.firstTimecode, "00:59:50:00");
    EXPECT_EQ (plan.startTimecode, "01:00:00:00");
    EXPECT_EQ (plan.lastTimecode, "01:00:09:24");
    EXPECT_FALSE (plan.throughMidnight);
    EXPECT_EQ (plan.format.channels, 1u);

    // Ten seconds before 00:00:05:00 is 23:59:55:00 of the day before. A pre-roll may cross
    // midnight like this; a song that does is refused.
    LtcOptions midnight = options_at (fps_30, { false, 0, 0, 5, 0 });
    midnight.preroll = 10.0;
    const auto through = velmora::plan_ltc (map, midnight, nullptr);
    EXPECT_TRUE (through.throughMidnight);
    EXPECT_EQ (through.firstTimecode, "23:59:55:00");
    MemorySink sink;
    velmora::write_ltc (map, midnight, nullptr, sink, {}, nullptr);
    EXPECT_EQ (sink.samples.size(), through.frames) << "the pre-roll is written through midnight";

    const auto audio = make_audio (44100, 6, 44100, [] (std::uint64_t, std::uint32_t c) { return 0.1f * static_cast<float> (c); });
    LtcOptions stereo = options_at (fps_25, { false, 1, 0, 0, 0 });
    stereo.stereo = true;
    stereo.preroll = 1.0;
    MemorySink both;
    velmora::write_ltc (map, stereo, audio, both, {}, nullptr);
    EXPECT_EQ (both.format.channels, 2u);
    EXPECT_EQ (both.format.sample_rate_hz, 44100u);
    // The audio lasts 1 s while the map says 10 s, and the audio decides: 44100 frames of pre-roll
    // and 44100 of song.
    ASSERT_EQ (both.frames, 88200u);
    EXPECT_EQ (both.samples[0], 0.0f) << "silence on the left during the pre-roll";
    // Samples are interleaved, so 2 * 44100 is the left one of the first frame after the pre-roll.
    // The channels hold 0.0 to 0.5, and 1.5 / 6 = 0.25.
    EXPECT_FLOAT_EQ (both.samples[2 * 44100], 0.25f) << "the average of the six channels on the left";
}

TEST (LtcPlan, RefusesWhatItCannotWrite)
{
    const auto map = build_map ({ { 4 } }, 0.0, 0.5, 2.0);
    const std::function<void (LtcOptions&)> none = [] (LtcOptions&) {};
    struct Case { const char* name; std::function<void (LtcOptions&)> change; std::string message; };
    // A case changes one option of the defaults, so the message comes from that option. NaN has a
    // case of its own because comparisons with it are false, and a check for values outside the
    // range would let it pass. The run past midnight lasts 2 s from 23:59:59:00; at the default 24
    // fps its last frame is 24:00:00:23.
    const Case cases[] = {
        { "50 fps", [] (LtcOptions& o) { o.timecode.rate = fps_50; },
          "Timecode audio (LTC) runs at 24, 25, 29.97 (DF or NDF) or 30 fps, not at 50 fps. Choose one of those rates." },
        { "8 bits", [] (LtcOptions& o) { o.bits = 8; }, "An audio file is written with 16 or 24 bits, not 8." },
        { "pre-roll below 0", [] (LtcOptions& o) { o.preroll = -1.0; }, "The pre-roll is from 0 to 600 seconds." },
        { "pre-roll above 600", [] (LtcOptions& o) { o.preroll = 600.5; }, "The pre-roll is from 0 to 600 seconds." },
        { "pre-roll not a number", [] (LtcOptions& o) { o.preroll = std::nan (""); }, "The pre-roll is from 0 to 600 seconds." },
        { "level above 0", [] (LtcOptions& o) { o.level = 0.5; }, "The level of the timecode is from -60 to 0 dBFS." },
        { "level below -60", [] (LtcOptions& o) { o.level = -61.0; }, "The level of the timecode is from -60 to 0 dBFS." },
        { "stereo without audio", [] (LtcOptions& o) { o.stereo = true; },
          "The timecode with the song beside it needs the song's audio, and it is not here (not found, or not read). Find the "
          "audio, or leave the song out." },
        { "a rate of 7 kHz", [] (LtcOptions& o) { o.sampleRate = 7000; }, "The sample rate 7000 Hz is not one an audio file is written at." },
        { "a start before 00:00:00:00", [] (LtcOptions& o) { o.timecode.offset = -10.0; },
          "The song would start at -00:00:10:00, before 00:00:00:00, and timecode audio (LTC) has no time before it. Choose a later "
          "start (01:00:00:00 is usual)." },
        { "a run past midnight", [] (LtcOptions& o) { o.timecode.offset = 86399.0; },
          "The song would run to 24:00:00:23, and timecode audio (LTC) counts only to the last frame before 24:00:00:00 and then "
          "starts again at 00:00:00:00. Choose an earlier start." },
        { "a start past midnight", [] (LtcOptions& o) { o.timecode.offset = 86400.0; },
          "The song would start at 24:00:00:00, and timecode audio (LTC) counts only to the last frame before 24:00:00:00 and then "
          "starts again at 00:00:00:00. Choose an earlier start." },
    };
    for (const auto& c : cases)
    {
        LtcOptions options;
        c.change (options);
        EXPECT_EQ (error_text_of<velmora::ExportError> ([&] { (void) velmora::plan_ltc (map, options, nullptr); }), c.message) << c.name;
    }
    auto silent = map;
    silent.source.durationSec = 0.0;
    EXPECT_EQ (error_text_of<velmora::ExportError> ([&] { (void) velmora::plan_ltc (silent, {}, nullptr); }),
               "The song has no length, so there is nothing to write.");
}

// One line printed by ltc_reader. off_start counts samples from the beginning of the file, so the
// pre-roll is included.
struct DecodedFrame
{
    std::string timecode;
    int df = 0;
    long long off_start = 0;
};

// Runs ltc_reader and reads its output as three values a frame. The path is quoted because the
// file names hold spaces. No channel is passed, so the reader takes the last one, which is where a
// stereo file has its timecode. If nothing is printed the list is empty, and the caller's size
// check fails.
std::vector<DecodedFrame> decode_with_libltc (const std::filesystem::path& file, double fps)
{
    std::istringstream lines (velmora::test::command_output (std::string (VELMORA_LTC_READER) + " '" + file.string() + "' "
                                                             + std::to_string (fps)));
    std::vector<DecodedFrame> frames;
    DecodedFrame frame;
    while (lines >> frame.timecode >> frame.df >> frame.off_start)
        frames.push_back (frame);
    return frames;
}

TEST (LtcTrack, LibltcDecodesEveryRateInOrder)
{
    const velmora::test::TempFolder folder;
    const auto map = build_map ({ { 4 } }, 0.0, 0.5, 3.0);
    // The drop-frame case starts ten frames before the minute ends, so that the step from
    // 00:00:59:29 to 00:01:00:02 falls inside the song.
    struct Case { const char* name; int rate; Timecode start; double fps; bool stereo; };
    const Case cases[] = {
        { "24 fps", fps_24, { false, 1, 0, 0, 0 }, 24.0, false },
        { "25 fps", fps_25, { false, 10, 20, 30, 10 }, 25.0, true },
        { "29.97 DF across a minute", fps_df, { false, 0, 0, 59, 20 }, 30000.0 / 1001.0, false },
        { "29.97 NDF", fps_ndf, { false, 1, 0, 0, 0 }, 30000.0 / 1001.0, true },
        { "30 fps", fps_30, { false, 23, 59, 50, 0 }, 30.0, false },
    };
    const auto song = make_audio (48000, 2, 3 * 48000, [] (std::uint64_t f, std::uint32_t) {
        return static_cast<float> (0.5 * std::sin (static_cast<double> (f) * 0.05));
    });
    for (const auto& c : cases)
    {
        LtcOptions options = options_at (c.rate, c.start);
        options.preroll = 1.0;
        options.stereo = c.stereo;
        const auto path = folder.path() / (std::string (c.name) + ".wav");
        {
            velmora::WavFileSink sink (path);
            velmora::write_ltc (map, options, song, sink, {}, nullptr);
            sink.commit();
        }
        const auto frames = decode_with_libltc (path, c.fps);
        // Pre-roll and song make 4 s. Some frames at the ends may go undecoded, so more than 3.5 s
        // is asked for: over 84 of 96 at 24 fps.
        ASSERT_GT (frames.size(), static_cast<std::size_t> (3.5 * c.fps)) << c.name;
        for (std::size_t i = 1; i < frames.size(); ++i)
        {
            const auto a = velmora::parse_timecode (frames[i - 1].timecode, c.rate);
            const auto b = velmora::parse_timecode (frames[i].timecode, c.rate);
            ASSERT_TRUE (a && b) << c.name << ": " << frames[i].timecode;
            // to_frames counts frames and not labels, so the jump over dropped labels is still a
            // step of one.
            EXPECT_EQ (b->to_frames (c.rate), a->to_frames (c.rate) + 1) << c.name << ": " << frames[i - 1].timecode << " then "
                                                                           << frames[i].timecode;
            EXPECT_EQ (frames[i].df, c.rate == fps_df ? 1 : 0) << c.name;
        }
        // Formatted as 30 fps at each rate to get a colon before the frames, as ltc_reader prints
        // it; fps_df would give a semicolon.
        const std::string start = velmora::format_timecode (c.start, fps_30);
        const auto at_start = std::find_if (frames.begin(), frames.end(), [&] (const DecodedFrame& f) { return f.timecode == start; });
        ASSERT_NE (at_start, frames.end()) << c.name << ": no frame " << start;
        EXPECT_NEAR (static_cast<double> (at_start->off_start), 48000.0, 2.0) << c.name << ": the song's start timecode";
    }
}

TEST (LtcTrack, NoMemoryToStartABlockThreadEndsTheWriteAndNoThreadIsLeftWaiting)
{
    // The writing thread's allocations fail from the n-th on, for every n until the write needs
    // no failure: each write must end, with the signal or with the failure. A block thread
    // refused its memory once left the threads already started waiting for a writer that had
    // gone, and the write never returned.
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    if (velmora::usable_processor_count() < 2)
        GTEST_SKIP() << "one processor to run on: no block thread is started";
    // A minute at 8 kHz: 30 blocks, more than the first lane's ring holds.
    const auto map = build_map ({ { 4 } }, 0.0, 0.5, 60.0);
    LtcOptions options = options_at (fps_25, { false, 1, 0, 0, 0 });
    options.sampleRate = 8000;
    MemorySink whole;
    velmora::write_ltc (map, options, nullptr, whole, {}, nullptr);

    bool failed = true;
    // n moves the first refused allocation one step further each round, through the whole write.
    // The loop ends with the first round in which nothing was refused; 5000 is just a bound.
    for (std::size_t n = 0; failed && n < 5000; ++n)
    {
        // Shared with the writer, because a writer that does not end is detached and may use its
        // sink after this function has returned.
        auto sink = std::make_shared<MemorySink>();
        std::promise<bool> ended;
        auto result = ended.get_future();
        std::thread writer ([&map, &options, sink, n, ended = std::move (ended)]() mutable {
            const velmora::test::OwnAllocationsFailAfter fail (n);
            try
            {
                velmora::write_ltc (map, options, nullptr, *sink, {}, nullptr);
            }
            catch (const std::bad_alloc&)
            {
            }
            // The promise's shared state was allocated before the thread began, so handing over a
            // bool needs no memory that could be refused here.
            ended.set_value (fail.failed());
        });
        // Joining a stuck write would hang the test run, so the wait has a limit. The thread is
        // detached before FAIL returns, because destroying a joinable std::thread ends the
        // program.
        if (result.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
        {
            writer.detach();
            FAIL() << "the write with the " << n << "-th allocation failing never ended";
        }
        writer.join();
        failed = result.get();
        if (! failed)
        {
            EXPECT_EQ (sink->samples, whole.samples) << "after " << n << " allocations";
        }
    }
    EXPECT_FALSE (failed) << "the write still failed after 5000 allocations";
}

} // namespace
