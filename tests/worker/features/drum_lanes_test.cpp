/*
 * Tests the path from picked peaks to the five drum lanes. The first tests give hand-made peaks
 * and envelope values to ring suppression, the mix gate and the conversion to times, where the
 * result can be worked out by hand. The later ones run compute_lanes on silence and on a synthetic
 * drum track whose event times are known. Gain and lane flux can be passed in with a flag or left
 * to compute_lanes, and both ways must give the same lanes.
 */
#include "worker/features/drum_lanes.h"

#include "worker/features/lanes_json.h"
#include "worker/features/onset_features.h"
#include "worker/features/peak_picking.h"

#include "drum_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

velmora::Peaks peaks_at (std::vector<std::uint64_t> frames)
{
    velmora::Peaks p;
    // The size has to be read before the next line moves the vector away.
    p.strengths.assign (frames.size(), 1.0);
    p.frames = std::move (frames);
    return p;
}

// The stronger peak sits at frame 50 with mid level 4.0, so with factor 0.5 a weaker peak up to 8
// frames away needs at least 2.0 to stay: 2.0 is kept and 1.99 is not. An infinite factor makes
// the share unreachable, so nearness alone decides.
TEST (SuppressRings, ANearWeakerPeakNeedsItsShareOfTheMidBand)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> mid (100, 0.0);
    struct Case
    {
        const char* name;
        std::uint64_t second;
        double second_mid;
        double factor;
        std::vector<bool> kept;
    };
    const Case cases[] = {
        { "8 frames apart, half the mid level", 58, 2.0, 0.5, { true, true } },
        { "8 frames apart, under half", 58, 1.99, 0.5, { true, false } },
        { "9 frames apart", 59, 0.1, 0.5, { true, true } },
        { "bass: always dropped within 8 frames", 58, 100.0, inf, { true, false } },
        { "bass: 9 frames apart", 59, 0.0, inf, { true, true } },
        { "no mid level at all", 55, 0.0, 0.5, { true, false } },
    };
    for (const auto& c : cases)
    {
        // The array is shared, so the level left by the previous case has to be cleared.
        std::fill (mid.begin(), mid.end(), 0.0);
        mid[50] = 4.0;
        mid[c.second] = c.second_mid;
        const velmora::Peaks peaks = peaks_at ({ 50, c.second });
        const std::vector<double> values = { 3.0, 1.0 };
        EXPECT_EQ (velmora::suppress_rings (peaks, values, mid, 8, c.factor), c.kept) << c.name;
    }
}

TEST (SuppressRings, StrongestFirstAndTheEarlierOfEqualValues)
{
    std::vector<double> mid (100, 1.0);
    // Three equal peaks within reach of each other: the first is kept, and it removes the
    // second; the third is too far from the first and stays.
    const velmora::Peaks peaks = peaks_at ({ 10, 15, 21 });
    // A removed peak removes nothing itself: frame 21 is 6 frames from the dropped 15 but 11 from
    // the kept 10.
    const std::vector<double> values = { 2.0, 2.0, 2.0 };
    EXPECT_EQ (velmora::suppress_rings (peaks, values, mid, 8, std::numeric_limits<double>::infinity()),
               (std::vector<bool> { true, false, true }));
    // A louder peak in the middle is visited first and removes both neighbours.
    const std::vector<double> louder_middle = { 2.0, 3.0, 2.0 };
    EXPECT_EQ (velmora::suppress_rings (peaks, louder_middle, mid, 8, std::numeric_limits<double>::infinity()),
               (std::vector<bool> { false, true, false }));
}

TEST (MixGate, QuietPeaksAgainstTheWholeMixAreDropped)
{
    velmora::MixGate gate;
    gate.refAll = 2.0; // thr_mix 0.03 -> a peak needs max3 / divisor >= 0.06
    const std::vector<double> e = { 0.0, 0.2, 0.0, 0.0, 0.5, 0.0, 0.0, 0.1, 0.3 };
    // With divisor 4.0, frame 1 gives 0.2 / 4 = 0.05 and is dropped. Frame 7 holds 0.1, but its
    // right neighbour's 0.3 counts, and 0.3 / 4 = 0.075 passes. With divisor 1.0 even frame 1 is
    // above 0.06.
    const velmora::Peaks peaks = peaks_at ({ 1, 4, 7 });
    EXPECT_EQ (gate.apply (peaks, e, 4.0).frames, (std::vector<std::uint64_t> { 4, 7 }));
    EXPECT_EQ (gate.apply (peaks, e, 1.0).frames, (std::vector<std::uint64_t> { 1, 4, 7 }));
}

TEST (PeaksToSeries, TimesHave6DecimalsAndStrengths4)
{
    velmora::Peaks peaks;
    peaks.frames = { 0, 1, 86, 1000 };
    peaks.strengths = { 1.0, 0.123456, 0.99996, 0.00004 };
    // Frame 86 is 86 * 256 / 22050 = 0.998458 s. Strengths are rounded, not cut: 0.99996 becomes
    // 1.0 and 0.00004 becomes 0.0.
    const velmora::LaneSeries lane = velmora::peaks_to_series (peaks, 256);
    EXPECT_EQ (lane.t, (std::vector<double> { 0.0, 0.01161, 0.998458, 11.609977 }));
    EXPECT_EQ (lane.strength, (std::vector<double> { 1.0, 0.1235, 1.0, 0.0 }));

    const velmora::LaneSeries fast = velmora::peaks_to_series (peaks_at ({ 345 }), 64);
    EXPECT_EQ (fast.t, (std::vector<double> { 1.001361 }));
}

using feature_tests::DrumTrack;
using feature_tests::make_drum_track;

// The limit is inclusive, and a match does not use up a time, so two hits may pair with the same
// event.
bool near_any (double t, const std::vector<double>& times, double within)
{
    for (const double x : times)
        if (std::abs (t - x) <= within)
            return true;
    return false;
}

TEST (ComputeLanes, ASilentSongHasFiveEmptyLanes)
{
    const std::vector<float> silence (22050, 0.0f);
    const velmora::LaneSet lanes = velmora::compute_lanes (silence, {}, {}, {});
    for (const auto* lane : { &lanes.kick, &lanes.snare, &lanes.hihat, &lanes.bass, &lanes.all })
    {
        EXPECT_TRUE (lane->t.empty());
        EXPECT_TRUE (lane->strength.empty());
    }
}

TEST (ComputeLanes, ADrumTrackGivesHitsInTheRightLanes)
{
    const DrumTrack track = make_drum_track (6.0);
    const velmora::LaneParams params;
    const velmora::LaneSet lanes = velmora::compute_lanes (track.signal, params, {}, {});
    // About 2.6 hops of 256 samples, and under half of the 0.125 s between a beat and the next
    // hi-hat, so a hit cannot match the wrong event.
    const double within = 0.03;

    for (const double t : track.kicks)
        EXPECT_TRUE (near_any (t, lanes.kick.t, within)) << "no kick hit at " << t;
    for (const double t : lanes.kick.t)
        EXPECT_TRUE (near_any (t, track.kicks, within)) << "a kick hit at " << t;

    for (const double t : track.snares)
        EXPECT_TRUE (near_any (t, lanes.snare.t, within)) << "no snare hit at " << t;
    for (const double t : lanes.snare.t)
        EXPECT_TRUE (near_any (t, track.snares, within)) << "a snare hit at " << t;

    for (const double t : track.hats)
        EXPECT_TRUE (near_any (t, lanes.hihat.t, within)) << "no hi-hat hit at " << t;
    // The snare's rattle is noise that reaches into the hi-hat band, so hits at snare times are
    // accepted too.
    for (const double t : lanes.hihat.t)
        EXPECT_TRUE (near_any (t, track.hats, within) || near_any (t, track.snares, within)) << "a hi-hat hit at " << t;

    // The full mix is checked one way: each event must be found, but extra hits are not ruled out.
    for (const auto* events : { &track.kicks, &track.snares, &track.hats })
        for (const double t : *events)
            EXPECT_TRUE (near_any (t, lanes.all.t, within)) << "no full-mix hit at " << t;

    for (const auto* lane : { &lanes.kick, &lanes.snare, &lanes.hihat, &lanes.bass, &lanes.all })
    {
        ASSERT_EQ (lane->t.size(), lane->strength.size());
        for (const double s : lane->strength)
        {
            EXPECT_GT (s, 0.0);
            EXPECT_LE (s, 1.0);
        }
    }
}

TEST (ComputeLanes, GivenGainAndFluxAreUsedAsTheyAre)
{
    const DrumTrack track = make_drum_track (3.0);
    const velmora::LaneParams params;
    const double gain = velmora::song_level_gain (track.signal);
    const velmora::OnsetFeatures onsets = velmora::onset_features (track.signal, { gain, true });

    const velmora::LaneSet computed = velmora::compute_lanes (track.signal, params, {}, {});
    const velmora::LaneSet given =
        velmora::compute_lanes (track.signal, params, { gain, true }, { onsets.laneFlux, true });
    EXPECT_EQ (velmora::lanes_to_json (given, params), velmora::lanes_to_json (computed, params));

    // A flux of zeros given as known leaves the full-mix lane to the start hit alone.
    const std::vector<double> flat (onsets.laneFlux.size(), 0.0);
    const velmora::LaneSet no_flux = velmora::compute_lanes (track.signal, params, { gain, true }, { flat, true });
    // The first drum comes at 0.25 s, so there is no start hit and the lane is empty. The kick
    // lane does not depend on the flux.
    EXPECT_TRUE (no_flux.all.t.empty());
    EXPECT_EQ (no_flux.kick.t, computed.kick.t);
}

TEST (ComputeLanes, AHitAtTheVeryStartOpensTheFullMixLane)
{
    DrumTrack track = make_drum_track (3.0);
    // A loud click in the first samples: the lane flux cannot see it (its first 4 frames are 0).
    for (std::size_t i = 0; i < 300; ++i)
        track.signal[i] += static_cast<float> (0.8 * std::exp (-static_cast<double> (i) / 50.0) * ((i % 2) ? 1.0 : -1.0));
    const velmora::LaneSet lanes = velmora::compute_lanes (track.signal, {}, {}, {});
    ASSERT_FALSE (lanes.all.t.empty());
    EXPECT_TRUE (lanes.all.t.front() == 0.0 || lanes.all.t.front() == 0.01161) << lanes.all.t.front();
    ASSERT_GT (lanes.all.t.size(), 1u);
    // Frame 3 lies at 0.0348 s and frame 4 at 0.0464 s, so the click must not be reported again in
    // frames 2 or 3.
    EXPECT_GE (lanes.all.t[1], 0.04);
}

} // namespace
