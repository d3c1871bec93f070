/*
 * Tests the two steps that work on beats after the path search. For bridging, evenly spaced runs
 * are joined into a path with gaps, and bridge_gaps must either fill a gap with beats or start a
 * new segment after it, depending on what bridge_count finds in the beats on both sides. For
 * snapping, short arrays of onset codes with hand-placed peaks show which peak snap_to_onset moves
 * a time to, and when it leaves the time alone.
 */
#include "beats_test_support.h"

#include "core/beats/beat_graph.h"
#include "core/beats/gap_bridging.h"
#include "core/beats/onset_snapping.h"
#include "core/decoder/onset_codes.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora
{
namespace
{
using beats_test::builtin_params;

// Each time is computed from start rather than from the time before it, so rounding does not build
// up along a long run.
std::vector<double> run_of (double start, double step, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back (start + step * i);
    return times;
}

//==============================================================================
TEST (Bridging, CountsTheBeatsThatBridgeAGap)
{
    const auto& params = builtin_params();
    const auto left = run_of (0.0, 0.5, 5);
    // The count is the number of intervals the gap is divided into, one more than the beats to
    // insert; 0 means the gap is not bridged. The usual left side ends at 2.0, so a right side
    // that starts at 3.0 leaves a gap of two beats.
    struct Case { const char* name; std::vector<double> left; std::vector<double> right; std::int64_t count; };
    const Case cases[] = {
        // 0.50 and 0.505 s: f = ln 1.01, T = 0.5025, 2.01 s = 4 T exactly.
        { "slightly different tempos, a whole number of beats", left, run_of (4.01, 0.505, 5), 4 },
        { "a gap 0.19 s off the whole number", left, run_of (4.2, 0.505, 5), 0 },
        { "four beats on the left", run_of (0.5, 0.5, 4), run_of (4.0, 0.5, 5), 0 },
        { "four beats on the right", left, run_of (4.0, 0.5, 4), 0 },
        { "a gap of one beat", left, run_of (2.5, 0.5, 5), 0 },
        { "a gap of two beats", left, run_of (3.0, 0.5, 5), 2 },
        { "tempos 4 % apart", left, run_of (4.0, 0.52, 5), 0 },
        { "an unsteady side", { 0.0, 0.4, 1.0, 1.4, 2.0 }, run_of (4.0, 0.5, 5), 0 },
        { "the longest gap bridged", left, run_of (92.0, 0.5, 5), 180 },
        { "a gap beyond G_br", left, run_of (92.5, 0.5, 5), 0 },
    };
    // The last two cases lie on either side of this limit: 92.0 - 2.0 = 90.0 s is still bridged,
    // as 180 intervals of 0.5 s, and 90.5 s is not.
    ASSERT_EQ (params.G_br, 90.0);
    for (const auto& c : cases)
        EXPECT_EQ (bridge_count (c.left, c.right, params), c.count) << c.name;
}

TEST (Bridging, SteadinessIsTheMedianChange)
{
    const auto& params = builtin_params();
    EXPECT_TRUE (is_steady (std::vector<double> { 0.5, 0.5 }, params));
    // Three changes, of which two are zero, so the median is zero.
    EXPECT_TRUE (is_steady (std::vector<double> { 0.5, 0.5, 0.5, 0.8 }, params)) << "one jump is outvoted";
    // Here the changes into and out of 0.8 are two of the three, so the median is a large one.
    EXPECT_FALSE (is_steady (std::vector<double> { 0.5, 0.5, 0.8, 0.5 }, params)) << "a jump there and back counts twice";
    EXPECT_FALSE (is_steady (std::vector<double> { 0.4, 0.6, 0.4, 0.6 }, params));
    // A single interval has no change to take a median of, and the call throws.
    EXPECT_THROW ((void) is_steady (std::vector<double> { 0.5 }, params), std::invalid_argument);
    EXPECT_EQ (intervals (std::vector<double> { 1.0, 1.5, 2.5 }), (std::vector<double> { 0.5, 1.0 }));
    EXPECT_TRUE (intervals (std::vector<double> { 1.0 }).empty());
}

// Builds the input of bridge_gaps: beats and steps run in parallel, one step for each beat.
struct PathBeats
{
    std::vector<DecodedBeat> beats;
    std::vector<std::int32_t> steps;

    // Appends one run. The very first beat of the path is its start whatever after_gap says; for
    // later runs the flag decides how the run's first beat is entered. Candidate numbers continue
    // across runs, so they equal the beat's position in the input.
    void add (const std::vector<double>& times, bool after_gap)
    {
        for (std::size_t i = 0; i < times.size(); ++i)
        {
            DecodedBeat b;
            b.time = times[i];
            b.model_time = times[i];
            b.candidate = static_cast<std::int64_t> (beats.size());
            // A nonzero marker: inserted beats have cost 0, so the tests can see that the path's
            // own beats pass through unchanged.
            b.tempo_cost = 7;
            steps.push_back (beats.empty() ? step_first : i == 0 && after_gap ? step_gap : step_chain);
            beats.push_back (b);
        }
    }
};

std::vector<double> times_of (const std::vector<DecodedBeat>& beats)
{
    std::vector<double> t;
    for (const auto& b : beats)
        t.push_back (b.time);
    return t;
}

// The first beat always opens a segment in these tests, so a result of just { 0 } means that no
// gap broke the path.
std::vector<std::size_t> starts_of (const std::vector<DecodedBeat>& beats)
{
    std::vector<std::size_t> s;
    for (std::size_t i = 0; i < beats.size(); ++i)
        if (beats[i].segment_start)
            s.push_back (i);
    return s;
}

TEST (Bridging, InsertsBeatsOrOpensSegments)
{
    const auto& params = builtin_params();
    {
        PathBeats p;
        p.add (run_of (0.0, 0.5, 5), false);
        p.add (run_of (4.01, 0.505, 5), true);
        const auto out = bridge_gaps (p.beats, p.steps, {}, params);
        // Five beats on each side and three inserted ones, for a gap of four intervals.
        ASSERT_EQ (out.size(), 13u) << "bridged";
        EXPECT_EQ (starts_of (out), (std::vector<std::size_t> { 0 })) << "bridged";
        for (std::size_t i = 5; i < 8; ++i)
        {
            EXPECT_EQ (out[i].kind, beat_bridged) << i;
            EXPECT_EQ (out[i].code, -1) << i;
            EXPECT_EQ (out[i].candidate, -1) << i;
            EXPECT_EQ (out[i].tempo_cost, 0) << i;
            EXPECT_EQ (out[i].time, out[i].model_time) << i;
            // The gap of 2.01 s is divided evenly, so the first inserted beat is at 2.0 + 2.01 / 4
            // = 2.5025.
            EXPECT_DOUBLE_EQ (out[i].time, 2.0 + (static_cast<double> (i - 4) * 2.01) / 4.0) << i;
        }
        EXPECT_EQ (out[8].candidate, 5) << "the beat after the gap follows";
        EXPECT_EQ (out[8].tempo_cost, 7);
    }
    {
        PathBeats p;
        p.add (run_of (0.0, 0.5, 5), false);
        p.add (run_of (4.2, 0.505, 5), true);
        const auto out = bridge_gaps (p.beats, p.steps, {}, params);
        EXPECT_EQ (out.size(), 10u) << "not bridged";
        EXPECT_EQ (starts_of (out), (std::vector<std::size_t> { 0, 5 })) << "not bridged";
    }
    {
        PathBeats p;
        // The gap from 1.5 to 3.5 is exactly four beats long, but there are only four beats to its
        // left, one too few.
        p.add (run_of (0.0, 0.5, 4), false);
        p.add (run_of (3.5, 0.5, 5), true);
        const auto out = bridge_gaps (p.beats, p.steps, {}, params);
        EXPECT_EQ (starts_of (out), (std::vector<std::size_t> { 0, 4 })) << "a gap near the start";
    }
    {
        StageAConstraints forbid;
        // Of the beats to be inserted at 2.5, 3.0 and 3.5, only 3.0 falls in this span. The gap
        // still counts as bridged, so no segment opens.
        forbid.forbid_spans.push_back ({ 2.9, 3.1 });
        PathBeats p;
        p.add (run_of (0.0, 0.5, 5), false);
        p.add (run_of (4.0, 0.5, 5), true);
        const auto out = bridge_gaps (p.beats, p.steps, forbid, params);
        EXPECT_EQ (times_of (out), (std::vector<double> { 0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.5, 4.0, 4.5, 5.0, 5.5, 6.0 }))
            << "a bridged beat in a forbid span is left out alone";
        EXPECT_EQ (starts_of (out), (std::vector<std::size_t> { 0 }));
    }
    {
        // The second gap's left context holds the first gap's bridged beats.
        PathBeats p;
        p.add (run_of (0.0, 0.5, 5), false);
        p.add (run_of (3.5, 0.5, 5), true);
        p.add (run_of (7.0, 0.5, 5), true);
        const auto out = bridge_gaps (p.beats, p.steps, {}, params);
        // Each gap of 1.5 s takes two beats: 5 + 2 + 5 + 2 + 5 = 19.
        ASSERT_EQ (out.size(), 19u) << "a gap after a bridged gap";
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR (out[i].time, 0.5 * static_cast<double> (i), 1e-12) << i;
        EXPECT_EQ (starts_of (out), (std::vector<std::size_t> { 0 }));
    }
    {
        // The left context stops at a segment start: only four beats since the last break.
        PathBeats p;
        // The first gap has only four beats on its right before the next gap, so beat 5 opens a
        // segment. The second gap then has only beats 5 to 8 on its left, and beat 9 opens
        // another.
        p.add (run_of (0.0, 0.5, 5), false);
        p.add (run_of (10.0, 0.5, 4), true);
        p.add (run_of (13.0, 0.5, 5), true);
        const auto out = bridge_gaps (p.beats, p.steps, {}, params);
        EXPECT_EQ (starts_of (out), (std::vector<std::size_t> { 0, 5, 9 })) << "context stops at a segment start";
    }
}

TEST (Bridging, ContextReachesNCtxBeats)
{
    // Eighteen beats at 0.5 s after three uneven ones: with n_ctx 16 the left context is the
    // last 17 beats, whose mean interval is 0.5 s, so the gap is bridged; with n_ctx 19 the
    // uneven beats pull the mean interval more than eps_br away from the right side's.
    auto params = builtin_params();
    std::vector<double> left { 0.0, 0.2, 0.7 };
    for (int i = 0; i < 18; ++i)
        left.push_back (1.0 + 0.5 * i);
    PathBeats p;
    p.add (left, false);
    p.add (run_of (11.5, 0.5, 5), true);
    // The expected results rest on this value. With 19 the context reaches back to the beat at
    // 0.2, and the mean interval becomes 9.3 / 19, about 0.489 s.
    ASSERT_EQ (params.n_ctx, 16);
    EXPECT_EQ (starts_of (bridge_gaps (p.beats, p.steps, {}, params)), (std::vector<std::size_t> { 0 }));
    params.n_ctx = 19;
    EXPECT_EQ (starts_of (bridge_gaps (p.beats, p.steps, {}, params)), (std::vector<std::size_t> { 0, 21 }));
}

//==============================================================================
OnsetCodes view_of (const std::vector<std::uint8_t>& codes)
{
    // 100 frames a second: frame k at k / 100 s.
    return { codes.data(), static_cast<std::int64_t> (codes.size()), 1, 100 };
}

// Two seconds of silence at 100 frames a second, with the given frames set.
std::vector<std::uint8_t> onset_with (std::vector<std::pair<std::size_t, std::uint8_t>> set)
{
    std::vector<std::uint8_t> codes (200, 0);
    for (const auto& [frame, code] : set)
        codes[frame] = code;
    return codes;
}

// Frames 80 to 99 at code 90, then a peak at frame 100.
std::vector<std::uint8_t> shelf_then (std::uint8_t peak)
{
    std::vector<std::uint8_t> codes (200, 0);
    for (std::size_t k = 80; k < 100; ++k)
        codes[k] = 90;
    codes[100] = peak;
    return codes;
}

TEST (Snapping, MovesOntoTheBestProminentOnsetPeak)
{
    auto params = builtin_params();
    // At 100 frames a second this reaches two frames to either side of a time on a frame, but not
    // three.
    params.snap_win = 0.025;
    ASSERT_EQ (params.theta_snap, 20);
    // Here x is the time to snap and time the expected result, which is x itself when nothing
    // snaps. The parabola case has codes 10, 30, 20: the top is 0.5 * (10 - 20) / (10 - 60 + 20),
    // about 0.167 frames after frame 100. The same formula gives half a frame for the flat top. On
    // the shelf of 90, a peak of 105 rises only 15, less than theta_snap, while 110 rises exactly
    // 20.
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> codes;
        double x;
        double time;
        bool snapped;
    };
    const Case cases[] = {
        { "nothing near", onset_with ({ { 150, 100 } }), 1.0, 1.0, false },
        { "a symmetric peak", onset_with ({ { 101, 100 } }), 1.0, 1.01, true },
        { "just inside the window", onset_with ({ { 102, 100 } }), 1.0001, 1.02, true },
        { "just outside the window", onset_with ({ { 103, 100 } }), 1.0, 1.0, false },
        { "equal codes at equal distance: the earlier", onset_with ({ { 99, 100 }, { 101, 100 } }), 1.0, 0.99, true },
        { "equal codes: the nearer", onset_with ({ { 98, 100 }, { 101, 100 } }), 1.0, 1.01, true },
        { "the higher code wins over the nearer", onset_with ({ { 100, 60 }, { 102, 100 } }), 1.0, 1.02, true },
        { "prominence theta_snap - 1 does not snap", onset_with ({ { 100, 19 } }), 1.0, 1.0, false },
        { "prominence theta_snap snaps", onset_with ({ { 100, 20 } }), 1.003, 1.0, true },
        { "a flat top snaps at its first frame plus half a frame", onset_with ({ { 100, 80 }, { 101, 80 } }), 1.0, 1.005, true },
        { "a parabola through three codes", onset_with ({ { 99, 10 }, { 100, 30 }, { 101, 20 } }), 1.0, (100.0 + 10.0 * 0.5 / 30.0) / 100.0, true },
        { "a peak that rises from a shelf is less prominent",
          shelf_then (105), 1.0, 1.0, false },
        { "a peak high enough above a shelf", shelf_then (110), 1.0, (100.0 + 90.0 * 0.5 / -130.0) / 100.0, true },
    };
    for (const auto& c : cases)
    {
        const auto result = snap_to_onset (c.x, view_of (c.codes), params);
        EXPECT_NEAR (result.time, c.time, 1e-12) << c.name;
        EXPECT_EQ (result.snapped, c.snapped) << c.name;
    }
}

TEST (Snapping, ShortOrEmptyViewsNeverSnap)
{
    const auto& params = builtin_params();
    // A peak needs a frame on both sides. The 200 is the last of two frames here, but in the array
    // of three below it has a neighbour after it and snaps.
    const std::vector<std::uint8_t> two { 0, 200 };
    EXPECT_FALSE (snap_to_onset (0.01, view_of (two), params).snapped);
    EXPECT_FALSE (snap_to_onset (0.01, OnsetCodes {}, params).snapped);
    const std::vector<std::uint8_t> three { 0, 200, 0 };
    EXPECT_TRUE (snap_to_onset (0.01, view_of (three), params).snapped);
}

TEST (Snapping, WorksAtTheAnalysisFrameRate)
{
    // Hop 64 at 22050 Hz: a peak at frame 172 lies at 172 x 64 / 22050 s.
    const auto& params = builtin_params();
    std::vector<std::uint8_t> codes (400, 0);
    codes[172] = 200;
    // The peak is at 11008 / 22050, about 0.4992 s, less than a millisecond before 0.5. Its
    // neighbours are equal, so no fraction of a frame is added.
    const OnsetCodes view { codes.data(), 400, 64, 22050 };
    const auto result = snap_to_onset (0.5, view, params);
    EXPECT_TRUE (result.snapped);
    EXPECT_DOUBLE_EQ (result.time, (172.0 * 64.0) / 22050.0);
}

} // namespace
} // namespace velmora
