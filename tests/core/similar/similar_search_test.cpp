/*
 * Checks the search for stretches of a song that resemble a selected one, from the sliding
 * correlation up to the filtered list. Rows of numbers become SimilarFeatures; the first test
 * feeds them to centred_query and correlate_rows and recomputes each lag with plain loops, while
 * later ones pass features, beats and a selection to find_similar and read its result. Random rows
 * carry planted copies at known frames, so expected starts follow from frame divided by rate.
 * Seeds are fixed so that chance likeness does not vary between runs. The last tests cover
 * refusals, stopping and the score threshold.
 */
#include "core/numbers/reference_numbers.h"
#include "core/similar/similar_correlation.h"
#include "core/similar/similar_search.h"
#include "similar_test_maps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

using velmora::SimilarFeatures;
using velmora::SimilarMode;

/** Features of rows made by the caller, all of the same length. */
SimilarFeatures features_of (const std::vector<std::vector<double>>& rows, double rate, SimilarMode mode = SimilarMode::rhythm)
{
    SimilarFeatures f;
    f.mode = mode;
    f.rate = rate;
    // With centre_rows set each row is measured from its own mean, otherwise all rows share one
    // mean. Only rhythm features are centred by row here.
    f.centre_rows = mode == SimilarMode::rhythm;
    // The first row sets the frame count for all, so rows of unequal length would break the
    // row-by-row layout of the values.
    f.frames = rows.empty() ? 0 : rows.front().size();
    for (std::size_t r = 0; r < rows.size(); ++r)
        f.add_row ("row " + std::to_string (r + 1), rows[r]);
    return f;
}

std::vector<double> noise (std::size_t count, double deviation, unsigned seed)
{
    // The engine's sequence is fixed by the standard, but the distribution's algorithm is not, so
    // values can differ between standard libraries. Tests should rest on planted copies, not on
    // particular noise values.
    std::mt19937 random (seed);
    std::normal_distribution<double> value (0.0, deviation);
    std::vector<double> row (count);
    for (double& v : row)
        v = value (random);
    return row;
}

velmora::SimilarSelection selection (double t0, double t1, velmora::BeatAlign align = velmora::BeatAlign::near)
{
    return { t0, t1, align };
}

std::vector<double> even_beats (double interval, double end)
{
    std::vector<double> beats;
    // The small allowance keeps a beat at the end itself when repeated adding has drifted a little
    // above it: an interval of 0.5 up to 80.0 gives 161 beats, both ends included. Rounding to a
    // millisecond takes the same drift out of the stored times.
    for (double t = 0.0; t <= end + 1e-9; t += interval)
        beats.push_back (std::round (t * 1000.0) / 1000.0);
    return beats;
}

//==============================================================================
// The correlation against a direct sum

TEST (SimilarCorrelation, MatchesTheDirectSumsAtEveryLag)
{
    // The query is the m frames from q0 on, taken from all rows.
    struct Case
    {
        const char* name;
        std::size_t frames;
        std::size_t rows;
        std::uint64_t q0;
        std::uint64_t m;
        bool centre_rows;
    };
    // 997 is prime (the transform is 1000 long), 6 is below pocketfft's smallest rounding.
    const Case cases[] = {
        { "prime length, rows centred", 997, 3, 120, 64, true },
        { "prime length, one mean", 997, 4, 0, 200, false },
        { "5-smooth length", 720, 2, 500, 220, true },
        { "tiny", 6, 2, 1, 3, false },
    };
    for (const auto& c : cases)
    {
        std::vector<std::vector<double>> rows;
        for (std::size_t r = 0; r < c.rows; ++r)
            rows.push_back (noise (c.frames, 1.0 + static_cast<double> (r), static_cast<unsigned> (11 + r)));
        auto features = features_of (rows, 10.0);
        // Replaces what features_of derived from the mode, so both ways of centring are tested on
        // otherwise equal features.
        features.centre_rows = c.centre_rows;
        const auto query = velmora::centred_query (features, c.q0, c.m);
        const auto result = velmora::correlate_rows (features, query, nullptr, {});
        ASSERT_TRUE (result.has_value()) << c.name;
        // A window of m frames fits at frames - m + 1 lags: 997 - 64 + 1 = 934 in the first case,
        // 6 - 3 + 1 = 4 in the tiny one.
        ASSERT_EQ (result->products.size(), c.frames - c.m + 1) << c.name;

        for (std::size_t j = 0; j + c.m <= c.frames; ++j)
        {
            double product = 0.0;
            double window_mean = 0.0;
            for (std::size_t r = 0; r < c.rows; ++r)
                for (std::size_t n = 0; n < c.m; ++n)
                {
                    // Query values lie row after row, m to a row. The song's values go in
                    // uncentred: when the query sums to zero over the span its mean was taken
                    // from, a constant added to the window cancels out of the product.
                    product += query.values[r * c.m + n] * rows[r][j + n];
                    window_mean += rows[r][j + n] / static_cast<double> (c.rows * c.m);
                }
            double energy = 0.0;
            for (std::size_t r = 0; r < c.rows; ++r)
            {
                double row_mean = 0.0;
                for (std::size_t n = 0; n < c.m; ++n)
                    row_mean += rows[r][j + n] / static_cast<double> (c.m);
                for (std::size_t n = 0; n < c.m; ++n)
                {
                    // The choice of mean changes the energy a lot. Rows 1, 3 and 5, 7 have means 2
                    // and 6 of their own and an energy of 4; around the shared mean 4 the energy
                    // is 9 + 1 + 1 + 9 = 20.
                    const double d = rows[r][j + n] - (c.centre_rows ? row_mean : window_mean);
                    energy += d * d;
                }
            }
            // The allowance is absolute near zero and grows with the value, since rounding errors
            // in a transform scale with the sums. Energy gets ten times the room of the products.
            EXPECT_NEAR (result->products[j], product, 1e-9 * (1.0 + std::abs (product))) << c.name << " lag " << j;
            EXPECT_NEAR (result->window_energy[j], energy, 1e-8 * (1.0 + energy)) << c.name << " lag " << j;
        }
    }
}

//==============================================================================
// Places found

/** 80 s of 4/4 at 120 beats a minute whose envelopes and kick lane repeat every 8 bars (16 s). */
velmora::BeatMap repeating_song()
{
    constexpr std::size_t cycle = 800; // envelope frames at 50 a second
    std::mt19937 random (7);
    std::uniform_int_distribution<int> byte (30, 255);
    std::uniform_int_distribution<int> place (0, 3);
    std::bernoulli_distribution hit (0.3);
    std::vector<std::uint8_t> full_cycle (cycle, 0);
    std::vector<std::uint8_t> low_cycle (cycle, 0);
    // Each group of four frames gets at most one hit per envelope, at a random place in the group.
    // The highest index is 4 * 199 + 3 = 799, the last frame of the cycle.
    for (std::size_t k = 0; k < cycle / 4; ++k)
    {
        // Both envelopes draw from one engine in turn, so adding or dropping a draw changes the
        // values after it in both.
        if (hit (random))
            full_cycle[4 * k + static_cast<std::size_t> (place (random))] = static_cast<std::uint8_t> (byte (random));
        if (hit (random))
            low_cycle[4 * k + static_cast<std::size_t> (place (random))] = static_cast<std::uint8_t> (byte (random));
    }
    std::vector<std::uint8_t> full;
    std::vector<std::uint8_t> low;
    // Five identical cycles of 16 s make the 80 s, so whatever is selected recurs exactly 800
    // frames away.
    for (int c = 0; c < 5; ++c)
    {
        full.insert (full.end(), full_cycle.begin(), full_cycle.end());
        low.insert (low.end(), low_cycle.begin(), low_cycle.end());
    }
    std::vector<double> kicks;
    std::vector<double> strengths;
    const double offsets[] = { 0.0, 1.5, 2.0, 5.0, 6.5, 9.0, 12.0, 13.5, 15.0 };
    for (int c = 0; c < 5; ++c)
        for (const double t : offsets)
        {
            kicks.push_back (16.0 * c + t);
            // The strength depends only on the place in the cycle, from 0.5 up to 1.0 at 15 s, and
            // not on the cycle's number. Otherwise the repeats would no longer score 1.
            strengths.push_back (0.5 + t / 30.0);
        }
    return similar_test::envelope_map (full, low, { hit_test::lane ("kick", kicks, strengths, std::vector<double> (kicks.size(), 0.5)) });
}

// The selection starts 4 s into the third cycle (36 = 2 * 16 + 4), so its copies start at 4, 20,
// 52 and 68 s. The place at 36 s is the selection itself and is not expected as a match.
TEST (FindSimilar, ARepeatedRhythmIsFoundAtEachRepeat)
{
    const auto features = velmora::rhythm_features (repeating_song());
    // Two envelopes and one drum lane give three rows. The progress fractions tested further down
    // depend on this count.
    ASSERT_EQ (features.names.size(), 3u);
    const auto beats = even_beats (0.5, 80.0);
    const double repeats[] = { 4.0, 20.0, 52.0, 68.0 };

    // The repeats must be found with and without beats; beats only sharpen where a match starts.
    for (const bool with_beats : { false, true })
    {
        const auto result = velmora::find_similar (features, with_beats ? beats : std::vector<double> {}, selection (36.0, 40.0), {});
        EXPECT_EQ (result.message, "");
        EXPECT_FALSE (result.stopped);
        EXPECT_EQ (result.on_beats, with_beats);
        EXPECT_EQ (result.t0, 36.0);
        EXPECT_EQ (result.t1, 40.0);
        for (const double start : repeats)
        {
            // 0.04 s is two envelope frames at 50 a second, the room a start has when no beat
            // corrects it.
            const auto found = std::find_if (result.matches.begin(), result.matches.end(),
                                             [start] (const velmora::SimilarMatch& m) { return std::abs (m.start - start) < 0.04; });
            ASSERT_NE (found, result.matches.end()) << start << (with_beats ? " with beats" : "");
            EXPECT_NEAR (found->score, 1.0, 1e-9) << start;
            EXPECT_EQ (found->length, 4.0);
            if (with_beats)
            {
                // Exact comparison works because multiples of 0.5 have no rounding error as
                // doubles.
                EXPECT_EQ (found->start, start) << "moved onto its bar's first beat";
            }
        }
        // Chance likenesses may follow the four repeats, so the count is only a lower bound. It is
        // asserted because the loop below reads the first four entries.
        ASSERT_GE (result.matches.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR (result.matches[i].score, 1.0, 1e-9) << "the repeats come first";
        for (std::size_t i = 1; i < result.matches.size(); ++i)
            EXPECT_GE (result.matches[i - 1].score, result.matches[i].score);
        // A match has to end by 36.3 s or start at 39.7 s or later, so it may lie over the
        // selection by 0.3 s at most.
        for (const auto& match : result.matches)
            EXPECT_TRUE (match.start + match.length <= 36.0 + 0.3 || match.start >= 40.0 - 0.3) << match.start;
    }
}

// A score of 1 for a copy three times as large and raised by 5 shows that neither gain nor offset
// counts. A factor of -1 turns each rise into a fall, and a factor of 0 leaves a window with no
// change to compare.
TEST (FindSimilar, MirroredAndFlatWindowsScoreNothing)
{
    const auto pattern = noise (20, 1.0, 21);
    struct Case
    {
        const char* name;
        double factor;
        double level;
        bool found;
    };
    const Case cases[] = {
        { "a copy", 1.0, 0.0, true },
        { "a louder copy on an offset", 3.0, 5.0, true },
        { "the mirror image", -1.0, 0.0, false },
        { "a flat stretch", 0.0, 2.0, false },
    };
    for (const auto& c : cases)
    {
        // The rest of the row stays at zero, so the only shapes in it are the query at frame 0 and
        // its altered copy at frame 60, which is 6 s at 10 frames a second.
        std::vector<double> row (120, 0.0);
        for (std::size_t n = 0; n < 20; ++n)
        {
            row[n] = pattern[n];
            row[60 + n] = c.level + c.factor * pattern[n];
        }
        const auto result = velmora::find_similar (features_of ({ row }, 10.0), {}, selection (0.0, 2.0), {});
        EXPECT_EQ (result.message, "") << c.name;
        if (c.found)
        {
            ASSERT_EQ (result.matches.size(), 1u) << c.name;
            EXPECT_NEAR (result.matches[0].start, 6.0, 0.05) << c.name;
            EXPECT_NEAR (result.matches[0].score, 1.0, 1e-9) << c.name;
        }
        else
            EXPECT_TRUE (result.matches.empty()) << c.name;
    }
}

// The two peaks are 100 frames apart and each window is 200 long, so they share half their frames
// and must end up as one match.
TEST (FindSimilar, TwoEqualPeaksCloseTogetherGiveOneMatch)
{
    // The query is A twice (200 frames, sep 25); A three times from frame 600 holds it at lags
    // 600 and 700, closer than m - sep = 175 frames. Loud noise elsewhere keeps partial
    // overlaps and chance likeness far below the floor.
    const auto a = noise (100, 1.0, 31);
    // A deviation of 4 gives the noise 16 times the energy of the pattern. At lag 500 half the
    // window is noise and half matches: a product near 100 over sqrt (200) * sqrt (1700) scores
    // about 0.17, well under the floor of 0.45.
    auto row = noise (1200, 4.0, 32);
    for (std::size_t n = 0; n < 200; ++n)
        row[n] = a[n % 100];
    // Frames 600 to 899 hold the pattern three times, so the windows 600 to 799 and 700 to 899
    // both equal the query.
    for (std::size_t n = 0; n < 300; ++n)
        row[600 + n] = a[n % 100];
    const auto result = velmora::find_similar (features_of ({ row }, 10.0), {}, selection (0.0, 20.0), {});
    ASSERT_EQ (result.matches.size(), 1u);
    // Both peaks are clamped to a score of exactly 1, and the earlier lag wins the tie.
    EXPECT_NEAR (result.matches[0].start, 60.0, 0.05);
    // The peak that lost is counted in the match that absorbed it.
    EXPECT_EQ (result.matches[0].merged, 1u);
    EXPECT_EQ (result.matches[0].score, 1.0);
}

//==============================================================================
// Beats

TEST (FindSimilar, PlacesMoveOntoBeatsOnlyNearTheirOwn)
{
    // 30 s at 100 frames a second; the query's frames are copied 0.08 s and 0.2 s after the
    // places that stand to a beat as the query does.
    const auto beats = even_beats (0.5, 30.0);
    struct Case
    {
        const char* name;
        double t0;
        velmora::BeatAlign align;
        bool on_beats;
        double first;  // the expected start of the copy 0.08 s off its aligned place
        bool snapped;
    };
    // For t0 = 5.03 the near copy lies at 15.11 s. The place with the query's own offset to a beat
    // is 15.03 s, 0.08 s away and inside the limit of 0.12 s, so it moves there. At 5.06 the query
    // is itself too far from a beat for near, which leaves the copy at 15.14 s; always moves it to
    // 15.06 s, and never keeps 15.11 s even for a query close to a beat.
    const Case cases[] = {
        { "0.03 s after a beat", 5.03, velmora::BeatAlign::near, true, 15.03, true },
        { "0.06 s after a beat", 5.06, velmora::BeatAlign::near, false, 15.14, false },
        { "0.06 s, aligned always", 5.06, velmora::BeatAlign::always, true, 15.06, true },
        { "0.03 s, never aligned", 5.03, velmora::BeatAlign::never, false, 15.11, false },
    };
    for (const auto& c : cases)
    {
        auto row = noise (3000, 1.0, 41);
        // Rounded, not cut, because a product such as 5.03 * 100 can land just below the whole
        // number and would then lose a frame.
        const auto q0 = static_cast<std::size_t> (std::lround (c.t0 * 100.0));
        // 1008 frames are 20 beats plus 0.08 s, and 1720 frames are 34 beats plus 0.2 s.
        const std::size_t copies[] = { q0 + 1008, q0 + 1720 };
        for (const std::size_t at : copies)
            for (std::size_t n = 0; n < 100; ++n)
                row[at + n] = row[q0 + n];
        const auto result = velmora::find_similar (features_of ({ row }, 100.0), beats, selection (c.t0, c.t0 + 1.0, c.align), {});
        EXPECT_EQ (result.on_beats, c.on_beats) << c.name;
        ASSERT_EQ (result.matches.size(), 2u) << c.name;
        // Both copies are exact and score alike, so their order in the result says nothing about
        // which is nearer. They are told apart by start.
        const auto& near_copy = result.matches[0].start < result.matches[1].start ? result.matches[0] : result.matches[1];
        const auto& far_copy = result.matches[0].start < result.matches[1].start ? result.matches[1] : result.matches[0];
        // The expected start is built as beat plus the query's offset, because the comparison is
        // exact and the literal may differ in its last bit: 15.03 rounds to the beat at 15.0, and
        // 5.03 - 5.0 is added to it.
        if (c.snapped)
            EXPECT_EQ (near_copy.start, std::round (c.first * 2.0) / 2.0 + (c.t0 - std::round (c.t0 * 2.0) / 2.0)) << c.name;
        else
            EXPECT_NEAR (near_copy.start, c.first, 0.006) << c.name;
        EXPECT_EQ (near_copy.snapped, c.snapped) << c.name;
        // 0.2 s is beyond min (0.5 / 3, 0.12): that copy never moves.
        EXPECT_NEAR (far_copy.start, c.t0 + 17.2, 0.006) << c.name;
        EXPECT_FALSE (far_copy.snapped) << c.name;
    }
}

//==============================================================================
// Refusals

TEST (FindSimilar, RefusalsSayWhy)
{
    // The messages are compared word for word, so a change of wording in the search has to be made
    // here too.
    const std::string nothing = "There is nothing of this song to compare with.";
    const std::string no_selection = "Make a time selection first: Shift+drag over the waveform, or set its start with I and its "
                                     "end with O.";
    const auto too_short = [] (const char* length) {
        return std::string ("The time selection is ") + length
               + " s long. Find similar needs at least 0.25 s of the song (about half a beat): make a longer time selection.";
    };
    const std::string few_frames = "The time selection is too short to compare.";
    const std::string no_room = "The time selection is more than half of the song, so there is no room for another like it "
                                "that does not lie over it.";
    const std::string silent = "Nothing is played in the time selection (no transient and no drum hit), so there is no rhythm "
                               "to look for.";
    const std::string still = "The time selection does not change at all, so there is nothing to look for.";

    const auto busy = features_of ({ noise (1000, 1.0, 51), noise (1000, 1.0, 52) }, 100.0); // 10 s
    // Only the names and values go; the frame count stays at 1000, so this case differs from the
    // one without frames.
    auto no_rows = busy;
    no_rows.names.clear();
    no_rows.values.clear();
    auto short_values = busy;
    // Leaves 1999 values where two rows of 1000 frames need 2000.
    short_values.values.pop_back();
    auto no_rate = busy;
    no_rate.rate = 0.0;
    auto nan_rate = busy;
    nan_rate.rate = NAN;
    auto no_frames = busy;
    no_frames.frames = 0;
    no_frames.values.clear();
    auto rhythm_silence = busy;
    auto sound_silence = busy;
    sound_silence.mode = SimilarMode::sound;
    sound_silence.centre_rows = false;
    // Frames 300 to 399 are the selection from 3 to 4 s. The second row's values start at index
    // 1000.
    for (std::size_t i = 300; i < 400; ++i)
    {
        // Rows centred one by one may rest at different levels and still be silent. With one
        // shared mean they may not: 0.7 and -0.2 would stand 0.45 above and below it, so the sound
        // case needs the same level in both rows.
        rhythm_silence.values[i] = 0.7;
        rhythm_silence.values[1000 + i] = -0.2;
        sound_silence.values[i] = 0.7;
        sound_silence.values[1000 + i] = 0.7;
    }
    // At 4 frames a second 0.25 s is long enough in time but only one frame, which is the way to
    // reach the refusal for too few frames.
    const auto slow = features_of ({ noise (100, 1.0, 53) }, 4.0);

    struct Case
    {
        const char* name;
        // A reference, so the features above must outlive the table.
        const SimilarFeatures& features;
        double t0;
        double t1;
        std::string message;
        double stored_t0;
        double stored_t1;
    };
    // The stored times show how far each call got. Unusable features, a bad selection and one
    // under 0.25 s leave them at 0; later refusals store the selection clamped to the song. The
    // length in the message is measured after clamping and cut, not rounded: -1.0 to 0.2 reads
    // 0.20, and 0.2496 reads 0.24. From 2.75 to 7.25 s the selection takes 450 frames and leaves
    // 275 on either side, too few for another.
    const Case cases[] = {
        { "no rows", no_rows, 1.0, 2.0, nothing, 0.0, 0.0 },
        { "a value short", short_values, 1.0, 2.0, nothing, 0.0, 0.0 },
        { "rate 0", no_rate, 1.0, 2.0, nothing, 0.0, 0.0 },
        { "rate NaN", nan_rate, 1.0, 2.0, nothing, 0.0, 0.0 },
        { "no frames", no_frames, 1.0, 2.0, nothing, 0.0, 0.0 },
        { "start NaN", busy, NAN, 2.0, no_selection, 0.0, 0.0 },
        { "end infinite", busy, 1.0, INFINITY, no_selection, 0.0, 0.0 },
        { "empty selection", busy, 2.0, 2.0, no_selection, 0.0, 0.0 },
        { "backwards", busy, 3.0, 2.0, no_selection, 0.0, 0.0 },
        { "0.24 s", busy, 1.0, 1.24, too_short ("0.24"), 0.0, 0.0 },
        { "0.2496 s is not called 0.25", busy, 1.0, 1.2496, too_short ("0.24"), 0.0, 0.0 },
        { "wholly after the end", busy, 11.0, 12.0, too_short ("0.00"), 0.0, 0.0 },
        { "clamped at the start", busy, -1.0, 0.2, too_short ("0.20"), 0.0, 0.0 },
        { "one frame at 4 a second", slow, 5.0, 5.25, few_frames, 5.0, 5.25 },
        { "no room at frame 275", busy, 2.75, 7.25, no_room, 2.75, 7.25 },
        { "far beyond both ends", busy, -1e300, 1e300, no_room, 0.0, 10.0 },
        { "silent rhythm", rhythm_silence, 3.0, 4.0, silent, 3.0, 4.0 },
        { "still sound", sound_silence, 3.0, 4.0, still, 3.0, 4.0 },
    };
    for (const auto& c : cases)
    {
        const auto result = velmora::find_similar (c.features, {}, selection (c.t0, c.t1), {});
        EXPECT_EQ (result.message, c.message) << c.name;
        EXPECT_TRUE (result.matches.empty()) << c.name;
        EXPECT_FALSE (result.stopped) << c.name;
        // A refusal still carries the mode of its features.
        EXPECT_EQ (result.mode, c.features.mode) << c.name;
        EXPECT_EQ (result.t0, c.stored_t0) << c.name;
        EXPECT_EQ (result.t1, c.stored_t1) << c.name;
    }

    struct Searched
    {
        const char* name;
        double t0;
        double t1;
        double stored_t0;
        double stored_t1;
    };
    // Counterparts just inside the limits. 450 frames at the very start leave 550 in one piece
    // behind them, so the same length that is refused in the middle of the song is searched here.
    const Searched searched[] = {
        { "exactly 0.25 s", 1.0, 1.25, 1.0, 1.25 },
        { "450 frames at the very start", 0.0, 4.5, 0.0, 4.5 },
        { "clamped to the song", -2.0, 1.0, 0.0, 1.0 },
        { "clamped at the end", 9.0, 14.0, 9.0, 10.0 },
    };
    for (const auto& c : searched)
    {
        const auto result = velmora::find_similar (busy, {}, selection (c.t0, c.t1), {});
        EXPECT_EQ (result.message, "") << c.name;
        EXPECT_EQ (result.t0, c.stored_t0) << c.name;
        EXPECT_EQ (result.t1, c.stored_t1) << c.name;
    }
}

//==============================================================================
// Stopping and progress

TEST (FindSimilar, AStopLeavesNoMatchesAndNoMessage)
{
    const auto features = velmora::rhythm_features (repeating_song());
    // Set before the call, so the search must notice it without finishing. The selection's times
    // are stored all the same.
    std::atomic<bool> stop { true };
    const auto stopped = velmora::find_similar (features, {}, selection (36.0, 40.0), { &stop, {} });
    EXPECT_TRUE (stopped.stopped);
    EXPECT_EQ (stopped.message, "");
    EXPECT_TRUE (stopped.matches.empty());
    EXPECT_EQ (stopped.t0, 36.0);
    EXPECT_EQ (stopped.t1, 40.0);

    // A stop during the first row takes effect before the second.
    stop = false;
    std::vector<double> seen;
    // The callback raises the flag at its first report, so a second fraction in the list would
    // mean that another row was worked through.
    const auto midway = velmora::find_similar (features, {}, selection (36.0, 40.0), { &stop, [&] (double fraction) {
                                                   seen.push_back (fraction);
                                                   stop = true;
                                               } });
    EXPECT_TRUE (midway.stopped);
    // Three rows and a closing step make four parts, so one finished row is 0.25.
    EXPECT_EQ (seen, (std::vector<double> { 0.25 }));

    // A whole run reports each row of three, then 1.
    stop = false;
    // The list still holds the fraction from the stopped run.
    seen.clear();
    const auto whole = velmora::find_similar (features, {}, selection (36.0, 40.0), { &stop, [&] (double f) { seen.push_back (f); } });
    EXPECT_FALSE (whole.stopped);
    EXPECT_EQ (seen, (std::vector<double> { 0.25, 0.5, 0.75, 1.0 }));
}

//==============================================================================
// Thresholds and the shown matches

TEST (SimilarThreshold, FallsWithSensitivityByMode)
{
    struct Case
    {
        const char* name;
        double sensitivity;
        const char* rhythm;
        const char* sound;
    };
    // The finite values in range lie on a line: 0.95 - 0.5 * sensitivity for rhythm and 0.97 -
    // 0.38 * sensitivity for sound, so 0.5 gives 0.70 and 0.78. Values outside 0 to 1 act as the
    // nearer end, while NaN and infinity act as 0.5.
    const Case cases[] = {
        { "0", 0.0, "0.95", "0.97" }, { "0.5", 0.5, "0.70", "0.78" }, { "1", 1.0, "0.45", "0.59" },
        { "NaN", NAN, "0.70", "0.78" }, { "infinity", INFINITY, "0.70", "0.78" }, { "-1", -1.0, "0.95", "0.97" },
        { "2", 2.0, "0.45", "0.59" },
    };
    for (const auto& c : cases)
    {
        // Compared as text with two decimals, so an error in the last bit does not matter.
        EXPECT_EQ (velmora::py_fixed (velmora::similar_threshold (c.sensitivity, SimilarMode::rhythm), 2), c.rhythm) << c.name;
        EXPECT_EQ (velmora::py_fixed (velmora::similar_threshold (c.sensitivity, SimilarMode::sound), 2), c.sound) << c.name;
    }
    EXPECT_EQ (velmora::similar_threshold (1.0, SimilarMode::rhythm), 0.45) << "the candidates' floor exactly";
    // A mode value outside the enum is treated as rhythm.
    EXPECT_EQ (velmora::similar_threshold (0.3, static_cast<SimilarMode> (9)), velmora::similar_threshold (0.3, SimilarMode::rhythm));
}

// At 0.5 the rhythm threshold is 0.70: a score of 0.7 is shown and 0.69 is not, so the limit
// itself counts as alike.
TEST (ShownSimilarMatches, FilterByThresholdAndOrderByStart)
{
    velmora::SimilarResult result;
    result.matches = { { 30.0, 2.0, 0.96, false, 0 }, { 10.0, 2.0, 0.8, false, 0 }, { 20.0, 2.0, 0.7, false, 0 },
                       { 5.0, 2.0, 0.69, false, 0 } };
    // Kept to show that filtering and ordering work on a copy and leave the result's best-first
    // order alone.
    const auto before = result.matches;
    const auto starts = [] (const std::vector<velmora::SimilarMatch>& matches) {
        std::vector<double> out;
        for (const auto& m : matches)
            out.push_back (m.start);
        return out;
    };
    EXPECT_EQ (starts (velmora::shown_similar_matches (result, 0.5)), (std::vector<double> { 10.0, 20.0, 30.0 }));
    EXPECT_EQ (starts (velmora::shown_similar_matches (result, 0.0)), (std::vector<double> { 30.0 }));
    // The threshold follows the mode stored in the result: at 0.78 the match scoring 0.7 drops
    // out.
    result.mode = SimilarMode::sound;
    EXPECT_EQ (starts (velmora::shown_similar_matches (result, 0.5)), (std::vector<double> { 10.0, 30.0 }));
    EXPECT_EQ (starts (result.matches), starts (before));
}

} // namespace
