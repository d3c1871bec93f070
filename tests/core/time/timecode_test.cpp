/*
 * Checks the conversions between frame counts, timecode labels and seconds, including drop-frame
 * counting, rounding, clamping and a change of frame rate. Seconds become frames using the rate,
 * offset and rounding in TimecodeSettings, and frames become a label using the rate; the way back
 * subtracts the offset at the end. Expected values are written by hand, and drop-frame labels are
 * also compared with an independent counter over two hours. Rates are passed as row indices, so a
 * bare 6 means 60 fps.
 */
#include "core/time/timecode.h"

#include "core/time/timecode_text.h"

#include "timecode_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace
{

using namespace velmora::test;

TEST (DropFrame, FrameCountsBecomeLabelsAtTheMinuteBoundaries)
{
    struct Case { const char* name; std::int64_t frames; const char* text; };
    // Minute 0 holds 1800 frames, numbered 0 to 1799. Minute 1 skips two labels and holds 1798,
    // ending at 3597. Ten minutes are 1800 + 9 * 1798 = 17982 frames, and an hour is six times
    // that, 107892.
    const Case cases[] = {
        { "zero", 0, "00:00:00;00" },
        { "last frame of minute 0", 1799, "00:00:59;29" },
        { "first frame of minute 1 skips 00 and 01", 1800, "00:01:00;02" },
        { "next frame", 1801, "00:01:00;03" },
        { "last frame of minute 1", 3597, "00:01:59;29" },
        { "first frame of minute 2", 3598, "00:02:00;02" },
        { "last frame before ten minutes", 17981, "00:09:59;29" },
        { "ten minutes keep 00", 17982, "00:10:00;00" },
        { "minute 11", 17982 + 1800, "00:11:00;02" },
        { "one hour", 107892, "01:00:00;00" },
        { "negative", -1800, "-00:01:00;02" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::format_timecode (velmora::frames_to_timecode (c.frames, df), df), c.text) << c.name;
}

TEST (DropFrame, LabelsBecomeFrameCountsAndSkippedLabelsCountAsTwo)
{
    struct Case { const char* name; velmora::Timecode tc; std::int64_t frames; };
    // The skipped labels 00 and 01 give the same count as 02, the first label that exists in the
    // minute. One second later label 00 is real again: 1800 frames plus the 28 labels of the short
    // second make 1828.
    const Case cases[] = {
        { "skipped 00", label (0, 1, 0, 0), 1800 },
        { "skipped 01", label (0, 1, 0, 1), 1800 },
        { "first real label", label (0, 1, 0, 2), 1800 },
        { "00 kept at second 1", label (0, 1, 1, 0), 1828 },
        { "ten minutes", label (0, 10, 0, 0), 17982 },
        { "ten minutes frame 1", label (0, 10, 0, 1), 17983 },
        { "one hour", label (1, 0, 0, 0), 107892 },
        { "negative", label (0, 1, 0, 2, true), -1800 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.tc.to_frames (df), c.frames) << c.name;

    // The same labels without drop-frame counting are plain arithmetic.
    EXPECT_EQ (label (0, 1, 0, 0).to_frames (ndf), 1800);
    // 10 * 60 * 30 = 18000, which is 18 more than with drop-frame counting: two labels in each of
    // nine minutes.
    EXPECT_EQ (label (0, 10, 0, 0).to_frames (ndf), 18000);
}

TEST (DropFrame, MatchesALabelCounterStepByStepForTwoHours)
{
    // Independent reference: advance a label one frame at a time, skipping 00 and 01
    // at the start of every minute not divisible by ten.
    std::int64_t h = 0;
    int m = 0, s = 0, f = 0;
    for (std::int64_t n = 0; n <= 2 * 107892; ++n)
    {
        // Both directions are checked at each step, and the first mismatch ends the test, since
        // the frames after it would mostly fail too.
        const auto tc = velmora::frames_to_timecode (n, df);
        ASSERT_EQ (tc, label (h, m, s, f)) << "frame " << n;
        ASSERT_EQ (tc.to_frames (df), n) << "frame " << n;

        if (++f == 30)
        {
            f = 0;
            if (++s == 60)
            {
                s = 0;
                if (++m == 60)
                {
                    m = 0;
                    ++h;
                }
                // Runs after the hour has rolled over, so minute 0 of a new hour counts as
                // divisible by ten and keeps its label 00.
                if (m % 10 != 0)
                    f = 2;
            }
        }
    }
}

TEST (FrameCounts, SurviveTheExtremesOf64Bits)
{
    // The lowest value has no positive counterpart in 64 bits, so simply negating it to get the
    // size of the count would overflow. The round trip must still return it exactly.
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    for (const int rate : { fps24, df, 6 })
    {
        for (const auto n : { lowest, lowest + 1, highest })
        {
            const auto tc = velmora::frames_to_timecode (n, rate);
            EXPECT_EQ (tc.negative, n < 0) << "rate " << rate << " frames " << n;
            EXPECT_EQ (tc.to_frames (rate), n) << "rate " << rate << " frames " << n;
        }
    }
    // A hand-made label past 64 bits saturates instead of overflowing.
    EXPECT_EQ (label (highest, 59, 59, 29).to_frames (fps30), highest);
    EXPECT_EQ (label (highest, 59, 59, 29, true).to_frames (df), lowest);
}

TEST (SecondsToFrames, RoundsToNearestOrDownAt25Fps)
{
    struct Case { const char* name; double time; int rounding; std::int64_t frames; };
    const velmora::TimecodeSettings s25 { fps25, 0.0, velmora::timecode_rounding_nearest };
    const double millionth_frame = 1.0 / 25.0 / 1e6;
    // Nearest rounds halves upwards, also below zero: -0.02 s is -0.5 frames and becomes 0.
    // Rounding down goes towards minus infinity, so -0.01 s gives -1, but a time within about a
    // millionth of a frame below a boundary counts as having reached it. Rounding 7 behaves like
    // 1: 0.0399 s is 0.9975 frames and gives 0, where nearest would give 1.
    const Case cases[] = {
        { "nearest half frame goes up", 0.02, 0, 1 },
        { "nearest just below half", 0.0199, 0, 0 },
        { "nearest negative half goes up", -0.02, 0, 0 },
        { "down half frame", 0.02, 1, 0 },
        { "down just before frame 1", 0.04 - 2 * millionth_frame, 1, 0 },
        { "down within the tolerance", 0.04 - millionth_frame / 2, 1, 1 },
        { "down at frame 1", 0.04, 1, 1 },
        { "down any non-zero value", 0.0399, 7, 0 },
        { "down negative time", -0.01, 1, -1 },
    };
    for (const auto& c : cases)
    {
        auto settings = s25;
        settings.rounding = c.rounding;
        EXPECT_EQ (velmora::seconds_to_frames (c.time, settings), c.frames) << c.name;
    }
}

TEST (SecondsToFrames, ClampsTo9e15AndSendsNaNToTheLowEnd)
{
    // The limit lies just below 2^53, so whole frame counts up to it are exact in a double.
    constexpr std::int64_t limit = 9'000'000'000'000'000;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char* name; double time; std::int64_t frames; };
    const Case cases[] = {
        { "huge", 1e300, limit },
        { "infinity", inf, limit },
        { "minus huge", -1e300, -limit },
        { "minus infinity", -inf, -limit },
        { "not a number", nan, -limit },
        { "just inside", 3.6e14, limit }, // 25 * 3.6e14 = 9e15 exactly
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::seconds_to_frames (c.time, { fps25, 0.0, 0 }), c.frames) << c.name;

    // A NaN in the offset ends at the same low limit as a NaN in the time.
    EXPECT_EQ (velmora::seconds_to_frames (0.0, { fps25, nan, 0 }), -limit);
}

TEST (TimeToTimecode, NegativeTimesWithAndWithoutAnOffset)
{
    struct Case { const char* name; double offset; double time; const char* text; };
    // The offset is added before the label is made: 3600 - 1 = 3599 s reads 00:59:59:00 and stays
    // positive. A minus sign appears only when the sum is negative. In the last row 5.28 * 25 =
    // 132 frames, which is 5 seconds and 7 frames.
    const Case cases[] = {
        { "start at one hour", 3600.0, 0.0, "01:00:00:00" },
        { "one second before the start", 3600.0, -1.0, "00:59:59:00" },
        { "offset zero, minus one second", 0.0, -1.0, "-00:00:01:00" },
        { "offset zero, minus one frame", 0.0, -0.04, "-00:00:00:01" },
        { "five seconds seven frames", 0.0, 5.28, "00:00:05:07" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::format_time_as_timecode (c.time, { fps25, c.offset, 0 }), c.text) << c.name;

    EXPECT_EQ (velmora::start_timecode ({ fps25, 3600.0, 0 }), label (1, 0, 0, 0));
}

TEST (TimecodeToSeconds, SubtractsTheOffsetAfterConvertingFrames)
{
    EXPECT_DOUBLE_EQ (label (1, 0, 0, 0).to_seconds ({ fps25, 3600.0, 0 }), 0.0);
    EXPECT_DOUBLE_EQ (label (1, 0, 1, 0).to_seconds ({ fps25, 3600.0, 0 }), 1.0);
    EXPECT_DOUBLE_EQ (label (0, 0, 1, 0, true).to_seconds ({ fps24, 0.0, 0 }), -1.0);
    // A label second at 29.97 is 30 frames and lasts 1.001 s in real time. The drop-frame hour
    // below comes to 3599.9964 s, close to the clock but not equal to it.
    EXPECT_EQ (label (0, 0, 1, 0).to_seconds ({ ndf, 0.0, 0 }), 30.0 * 1001.0 / 30000.0);
    EXPECT_EQ (label (1, 0, 0, 0).to_seconds ({ df, 0.0, 0 }), 107892.0 * 1001.0 / 30000.0);
}

TEST (ChangeFrameRate, KeepsTheStartTimecodeAndScalesItsFrames)
{
    struct Case { const char* name; int from; velmora::Timecode start; int to; velmora::Timecode expected; };
    // Hours, minutes and seconds stay, and the frame part is scaled by the nominal rates and
    // rounded down: 29 * 25 / 30 = 24.17 gives 24, 24 * 30 / 25 = 28.8 gives 28, and 24 * 60 / 25
    // = 57.6 gives 57. A negative label is scaled by its size and keeps its sign.
    const Case cases[] = {
        { "30 to 25, frame 29", fps30, label (1, 0, 0, 29), fps25, label (1, 0, 0, 24) },
        { "25 to 30, frame 24", fps25, label (1, 0, 0, 24), fps30, label (1, 0, 0, 28) },
        { "30 to 24, frame 15", fps30, label (0, 10, 5, 15), fps24, label (0, 10, 5, 12) },
        { "25 to 60, frame 24", fps25, label (0, 0, 0, 24), 6, label (0, 0, 0, 57) },
        { "30 to 29.97 DF keeps the label", fps30, label (0, 1, 0, 12), df, label (0, 1, 0, 12) },
        { "negative start", fps30, label (0, 0, 2, 29, true), fps25, label (0, 0, 2, 24, true) },
    };
    for (const auto& c : cases)
    {
        // The start label is turned into an offset with a zero offset of its own, and the next
        // line confirms that this offset reads back as the same label. Rounding is 1 here so that
        // a reset to 0 would show.
        const velmora::TimecodeSettings from { c.from, c.start.to_seconds ({ c.from, 0.0, 0 }), 1 };
        ASSERT_EQ (velmora::start_timecode (from), c.start) << c.name;

        const auto changed = velmora::change_frame_rate (from, c.to);
        EXPECT_EQ (changed.rate, c.to) << c.name;
        EXPECT_EQ (changed.rounding, 1) << c.name;
        EXPECT_EQ (velmora::start_timecode (changed), c.expected) << c.name;
        // The new offset must fall exactly on the expected label at the new rate, not merely near
        // the old offset.
        EXPECT_EQ (changed.offset, c.expected.to_seconds ({ c.to, 0.0, 0 })) << c.name;
    }

    // 12.345 s is 308.625 frames at 25 fps. Keeping the same rate must not snap that to a whole
    // frame.
    const velmora::TimecodeSettings same { fps25, 12.345, 0 };
    const auto unchanged = velmora::change_frame_rate (same, fps25);
    EXPECT_EQ (unchanged.offset, 12.345);
    EXPECT_THROW ((void) velmora::change_frame_rate (same, 7), std::out_of_range);
}

} // namespace
