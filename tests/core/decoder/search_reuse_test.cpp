/*
 * Holds beat decodes that take over recorded search states, or run on several threads, against
 * plain ones, and asks for exactly equal results. A song yields its evidence, hand-made
 * constraints are laid over it, and one wrapper sends both to the decoder with a reuse request. A
 * result can carry the record of its own search, which a later decode of the same evidence borrows
 * by raw pointer, so the owner has to stay alive until then. Counters of states stepped and taken
 * show that reuse really happened. The last two tests run the whole decoder, for thread counts and
 * cancellation.
 */
#include "decode_test_song.h"

#include "core/beats/stage_a.h"
#include "core/decoder/decode_driver.h"
#include "core/decoder/onset_codes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace velmora
{
namespace
{
using decode_test::full_params;

// Passes the address of the envelope's bytes, so the Evidence must outlive the decode that uses
// the view. Hop and sample rate come from the onset block, which the full and the low envelope
// share.
OnsetCodes view_of (const Evidence& e, const ScaledBytes& envelope)
{
    return { envelope.data.bytes.data(), static_cast<std::int64_t> (envelope.data.bytes.size()), e.onset.hop,
             e.onset.sampleRate };
}

// Parameters, duration and both envelopes are the same in each call for a song, so two decodes
// under equal constraints can differ only through `reuse`.
BeatsAndSegments decode (const decode_test::Song& song, const Evidence& e, const std::vector<Constraint>& constraints,
                         const SearchReuse& reuse)
{
    return decode_stage_a (e, constraints, full_params(), song.duration, view_of (e, e.onset.full),
                           view_of (e, e.onset.low), reuse);
}

Constraint tempo_range (std::int64_t id, const char* origin, double t0, double t1, double beat)
{
    Constraint c;
    c.id = id;
    c.seq = id;
    c.kind = "TempoRange";
    c.origin = origin;
    c.status = "ok";
    c.t0 = t0;
    c.t1 = t1;
    c.pMin = beat / 1.15;
    c.pMax = beat * 1.15;
    return c;
}

// A pin has a single time in `t`; the range members t0, t1, pMin and pMax keep their defaults.
Constraint pin (std::int64_t id, double t)
{
    Constraint c;
    c.id = id;
    c.seq = id;
    c.kind = "PinBeat";
    c.origin = "user";
    c.status = "ok";
    c.t = t;
    return c;
}

// Scores, times and confidences are compared without a tolerance, since a resumed search has to
// reach the very same numbers. The size check is an ASSERT because the loop indexes both lists; it
// leaves this helper only, and the calling test goes on.
void expect_same_decode (const BeatsAndSegments& fresh, const BeatsAndSegments& reused, const std::string& name)
{
    EXPECT_EQ (reused.path.indices, fresh.path.indices) << name;
    EXPECT_EQ (reused.path.steps, fresh.path.steps) << name;
    EXPECT_EQ (reused.path.score, fresh.path.score) << name;
    ASSERT_EQ (reused.beats.size(), fresh.beats.size()) << name;
    for (std::size_t i = 0; i < fresh.beats.size(); ++i)
    {
        EXPECT_EQ (reused.beats[i].t, fresh.beats[i].t) << name << ", beat " << i;
        EXPECT_EQ (reused.beats[i].conf, fresh.beats[i].conf) << name << ", beat " << i;
    }
}

// Two tempos in one song, 0.5 s beats up to 30 s and 0.6 s beats after it, so a range such as 28
// to 33 s lies across the change, and 1.2 or 0.3 asks for half or double the later tempo.
decode_test::Song tempo_change_song()
{
    decode_test::Song song;
    song.steady (0.5, 30.0, 0.5, 4).steady (30.0, 59.5, 0.6, 3).weak_offbeats (10.0, 18.0);
    song.beats[20].code = 0; // a beat the model missed
    return song;
}

// A search that starts from an earlier one's states, where the two graphs agree, must find the
// path a search from the song's start finds: the earlier decode under `given`, the later one
// under `given` followed by `added` (as the regrid step's trials, its joint decodes and the
// relevel pass's re-fits decode), and a third under one more constraint that starts from the
// second's record (made by a search that itself took states from the first).
TEST (SearchReuse, AResumedSearchFindsTheSamePathAsOneFromTheStart)
{
    struct Case
    {
        const char* name;
        decode_test::Song song;
        std::vector<Constraint> given;
        std::vector<Constraint> added;
        Constraint third;
    };
    // The rows move the place where the earlier and the later graph differ: at the start, at the
    // end, in two stretches, over a tempo change, inside a range already given. A range that opens
    // at 0.0 must still leave states to take, as the check below wants more than zero in each row.
    // In the halving row the pins at 34.8, 36.0 and 37.2 stand 1.2 s apart, the beat length its
    // range asks for.
    const std::vector<Case> cases = {
        { "a trial over the half-tempo stretch", decode_test::half_tempo_song(), {},
          { tempo_range (1, "engine", 19.999, 30.001, 0.5) }, tempo_range (2, "engine", 40.0, 44.0, 0.5) },
        { "a joint decode of two stretches", decode_test::two_stretch_song(), {},
          { tempo_range (1, "engine", 20.0, 30.0, 0.5), tempo_range (2, "engine", 40.0, 50.0, 0.5) },
          tempo_range (3, "user", 5.0, 9.0, 0.5) },
        { "a range at the song's start", decode_test::two_stretch_song(), {},
          { tempo_range (1, "engine", 0.0, 6.0, 0.5) }, tempo_range (2, "engine", 52.0, 59.5, 0.5) },
        { "a range at the song's end", decode_test::half_tempo_song(), {},
          { tempo_range (1, "engine", 50.0, 60.0, 0.5) }, pin (2, 12.0) },
        { "a halving's user range and pins", tempo_change_song(), { tempo_range (1, "engine", 20.0, 25.0, 0.5) },
          { tempo_range (2, "user", 34.0, 44.0, 1.2), pin (3, 34.8), pin (4, 36.0), pin (5, 37.2) },
          tempo_range (6, "engine", 10.0, 18.0, 0.5) },
        { "a doubling after the earlier range", tempo_change_song(), { tempo_range (1, "user", 2.0, 6.0, 0.5) },
          { tempo_range (2, "user", 10.0, 18.0, 0.5) }, tempo_range (3, "user", 45.0, 50.0, 0.3) },
        { "a range over the tempo change", tempo_change_song(), {}, { tempo_range (1, "engine", 28.0, 33.0, 0.55) },
          pin (2, 50.0) },
        { "a pin inside an earlier range", decode_test::two_stretch_song(), { tempo_range (1, "engine", 18.0, 32.0, 0.5) },
          { pin (2, 25.25) }, pin (3, 45.5) },
        { "a pin inside an earlier user range", decode_test::two_stretch_song(), { tempo_range (1, "user", 18.0, 32.0, 0.5) },
          { pin (2, 25.25) }, tempo_range (3, "user", 40.0, 50.0, 0.5) },
        { "a range where nothing changes", decode_test::half_tempo_song(), {},
          { tempo_range (1, "engine", 35.0, 40.0, 0.5) }, tempo_range (2, "engine", 1.0, 3.0, 0.5) },
    };
    for (const auto& c : cases)
    {
        const auto e = c.song.evidence();
        // No earlier record to start from, but a record of this search is wanted; the two later
        // decodes borrow it, so `first` stays in scope for the whole row.
        const auto first = decode (c.song, e, c.given, { nullptr, true });
        ASSERT_NE (first.search, nullptr) << c.name;
        // Making a record must not change the outcome either, so the recording decode is itself
        // compared with a plain one.
        expect_same_decode (decode (c.song, e, c.given, {}), first, std::string (c.name) + ", the first decode");

        // The earlier constraints stay in front and in order, so the second decode differs from
        // the first only by what is appended.
        auto constraints = c.given;
        constraints.insert (constraints.end(), c.added.begin(), c.added.end());
        const auto second = decode (c.song, e, constraints, { first.search.get(), true });
        expect_same_decode (decode (c.song, e, constraints, {}), second, c.name);
        ASSERT_NE (second.search, nullptr) << c.name;
        // Every candidate is either stepped or taken, and the earlier search's states were taken.
        const auto candidates = static_cast<std::int64_t> (second.candidates.size());
        EXPECT_EQ (second.search_stats.steps_run + second.search_stats.states_taken, candidates) << c.name;
        EXPECT_GT (second.search_stats.states_taken, 0) << c.name;
        // With nothing to take over, the first search has to step each of its candidates itself.
        EXPECT_EQ (first.search_stats.steps_run, static_cast<std::int64_t> (first.candidates.size())) << c.name;

        constraints.push_back (c.third);
        // Two ways to the same answer: the second's record is one constraint behind, the first's
        // lacks both `added` and `third`. No further decode starts from these two, so they ask for
        // no record.
        expect_same_decode (decode (c.song, e, constraints, {}), decode (c.song, e, constraints, { second.search.get(), false }),
                            std::string (c.name) + ", then one more");
        expect_same_decode (decode (c.song, e, constraints, {}), decode (c.song, e, constraints, { first.search.get(), false }),
                            std::string (c.name) + ", both from the first");
    }
}

// The same over constraints placed at random: a tempo range of a random beat length or a pin,
// one to three of them, over each song, resumed from a decode under the first of them (and
// the third from the second, whose record shares states with the first's).
TEST (SearchReuse, ResumedSearchesMatchFreshOnesUnderRandomConstraints)
{
    // The fixed seed repeats the same trials on each run of a build, so the trial number in a
    // failure message is enough to find the case again.
    std::mt19937 rng (20261227);
    std::uniform_real_distribution<double> place (0.0, 58.0);
    std::uniform_real_distribution<double> length (0.5, 12.0);
    const double beats[] = { 0.25, 0.3, 0.5, 0.6, 1.0, 1.2 };
    // Both bounds of this distribution are inclusive, hence the minus one: six beat lengths,
    // indices 0 to 5.
    std::uniform_int_distribution<int> beat_dist (0, std::size (beats) - 1);
    std::uniform_int_distribution<int> kind (0, 3);
    const auto random_constraint = [&] (std::int64_t id) {
        // Rounded to hundredths of a second, so 12.3456 becomes 12.35.
        const double t0 = std::round (place (rng) * 100.0) / 100.0;
        // `kind` draws 0 to 3, so about one constraint in four is a pin, and about one range in
        // four is the user's.
        if (kind (rng) == 0)
            return pin (id, t0);
        // The end is capped at 59.5: a start of 57.5 with a length of 10 would reach 67.5. A start
        // is at most 58.0 and a length at least 0.5, so no range comes out empty.
        return tempo_range (id, kind (rng) == 0 ? "user" : "engine", t0, std::min (59.5, t0 + length (rng)),
                            beats[beat_dist (rng)]);
    };
    const decode_test::Song songs[] = { decode_test::half_tempo_song(), decode_test::two_stretch_song(), tempo_change_song() };

    // Summed over the 120 resumed decodes only; the first decode of each trial has nothing to take
    // and would tilt the comparison at the end.
    std::int64_t stepped = 0;
    std::int64_t taken = 0;
    for (int trial = 0; trial < 60; ++trial)
    {
        const auto& song = songs[trial % 3];
        const auto e = song.evidence();
        std::vector<Constraint> constraints { random_constraint (1) };
        const auto first = decode (song, e, constraints, { nullptr, true });
        // Shares ownership of the record, because the result it comes from is a loop local further
        // down and is gone before the next round reads the record.
        std::shared_ptr<const BeatSearchRecord> earlier = first.search;
        for (std::int64_t id = 2; id <= 3; ++id)
        {
            constraints.push_back (random_constraint (id));
            const auto name = "trial " + std::to_string (trial) + ", " + std::to_string (id) + " constraints";
            const auto fresh = decode (song, e, constraints, {});
            const auto resumed = decode (song, e, constraints, { earlier.get(), true });
            expect_same_decode (fresh, resumed, name);
            EXPECT_EQ (resumed.search_stats.steps_run + resumed.search_stats.states_taken,
                       static_cast<std::int64_t> (resumed.candidates.size()))
                << name;
            stepped += resumed.search_stats.steps_run;
            taken += resumed.search_stats.states_taken;
            // The next round resumes from this search, not from the first, so records are chained.
            earlier = resumed.search;
        }
    }
    // Most states come from the earlier searches, or the comparison shows little of resuming.
    EXPECT_GT (taken, stepped) << taken << " states taken, " << stepped << " steps run";
}

TEST (SearchReuse, TheDecodeIsTheSameOnAnyNumberOfThreads)
{
    const auto song = decode_test::two_stretch_song();
    const auto e = song.evidence();
    // The single-threaded run is the reference. It must have made at least two regrid trials, or
    // there would be nothing to divide among threads and the comparison would prove little.
    const auto one = run_decoder (e, full_params(), song.duration, {}, false, {}, std::nullopt, 1);
    ASSERT_TRUE (one.regrid.has_value());
    ASSERT_GE (one.regrid->attempts.size(), 2U);
    for (const unsigned threads : { 0U, 2U, 8U })
    {
        // A plain int with no lock: the count relies on the callback running on the calling
        // thread.
        int cancel_calls = 0;
        const auto many = run_decoder (e, full_params(), song.duration, {}, false, [&] { ++cancel_calls; }, std::nullopt,
                                       threads);
        const auto name = std::to_string (threads) + " threads";
        ASSERT_EQ (many.beats.size(), one.beats.size()) << name;
        for (std::size_t i = 0; i < one.beats.size(); ++i)
            EXPECT_EQ (many.beats[i].t, one.beats[i].t) << name << ", beat " << i;
        ASSERT_EQ (many.bars.size(), one.bars.size()) << name;
        for (std::size_t i = 0; i < one.bars.size(); ++i)
        {
            EXPECT_EQ (many.bars[i].startBeatId, one.bars[i].startBeatId) << name << ", bar " << i;
            EXPECT_EQ (many.bars[i].flags, one.bars[i].flags) << name << ", bar " << i;
        }
        ASSERT_TRUE (many.regrid.has_value()) << name;
        ASSERT_EQ (many.regrid->attempts.size(), one.regrid->attempts.size()) << name;
        for (std::size_t k = 0; k < one.regrid->attempts.size(); ++k)
        {
            const auto& a = many.regrid->attempts[k];
            const auto& b = one.regrid->attempts[k];
            // Gains are compared exactly and by position, so neither the numbers nor the order of
            // the trials may depend on which thread finished first.
            EXPECT_EQ (a.gain, b.gain) << name << ", trial " << k;
            EXPECT_EQ (a.accepted, b.accepted) << name << ", trial " << k;
            EXPECT_EQ (a.rechecked_out, b.rechecked_out) << name << ", trial " << k;
        }
        EXPECT_EQ (many.constraints.size(), one.constraints.size()) << name;
        // The calling thread checks for cancellation before every trial it runs and every joint decode.
        EXPECT_GE (cancel_calls, 1) << name;
    }
}

TEST (SearchReuse, ACancellationStopsTheTrialsAndReachesTheCaller)
{
    const auto song = decode_test::two_stretch_song();
    const auto e = song.evidence();
    // An empty type that derives from nothing, so a handler for std::exception would not catch it,
    // and EXPECT_THROW passes only if this very type reaches the caller, with one thread and with
    // four.
    struct Stop
    {
    };
    for (const unsigned threads : { 1U, 4U })
        EXPECT_THROW ((void) run_decoder (e, full_params(), song.duration, {}, false, [] { throw Stop {}; }, std::nullopt,
                                          threads),
                      Stop)
            << threads << " threads";
}

} // namespace
} // namespace velmora
