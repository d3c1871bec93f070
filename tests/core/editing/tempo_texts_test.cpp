// The pieces the tempo reports are made of: the bars a time range covers, the tempo there, why
// a tempo does not fit, quiet passages and bars that came out short.

#include "core/editing/tempo_texts.h"

#include "tempo_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace velmora;
using namespace velmora::testing;

TEST (TempoTexts, BarSpansUseTheDisplayedNumbers)
{
    const BeatMap plain = even_map (40, 0.0, 0.5);  // bar n holds 2(n - 1) .. 2(n - 1) + 1.5 s
    const BeatMap lead_in = even_map (40, 1.0, 0.5); // the lead-in before 1.0 s is bar 1
    // Both ends of the range count: 13.5 is the last beat of bar 7 and 14.0 the first of bar 8, so
    // that short range covers two bars. The range from 13.6 to 13.9 lies within bar 7 but touches
    // no beat, and so gives no bars at all.
    struct Case
    {
        const char* name;
        // Points to one of the two maps above, which have to outlive the table.
        const BeatMap* map;
        double t0, t1;
        std::optional<BarRange> span;
        const char* text;
    } const cases[] = {
        { "inside one bar", &plain, 12.0, 13.5, BarRange { 7, 7 }, "bar 7" },
        { "two bars", &plain, 12.0, 15.5, BarRange { 7, 8 }, "bar 7 to bar 8" },
        { "ends included", &plain, 13.5, 14.0, BarRange { 7, 8 }, "bar 7 to bar 8" },
        { "between two beats", &plain, 13.6, 13.9, std::nullopt, "" },
        { "one instant on a beat", &plain, 64.0, 64.0, std::nullopt, "" },
        { "after a lead-in", &lead_in, 1.0, 1.0, BarRange { 2, 2 }, "bar 2" },
    };
    for (const auto& c : cases)
    {
        const auto span = bars_with_beats_in (*c.map, c.t0, c.t1);
        // A mismatch ends the test here, since the lines below read both optionals. When both are
        // empty there is nothing more to compare.
        ASSERT_EQ (span.has_value(), c.span.has_value()) << c.name;
        if (! span.has_value())
            continue;
        EXPECT_EQ (span->first, c.span->first) << c.name;
        EXPECT_EQ (span->last, c.span->last) << c.name;
        EXPECT_EQ (bar_span_text (*span), c.text) << c.name;
    }
    // This form puts the plural in front once, unlike bar_span_text, which repeats the word for
    // each end. A range of one bar falls back to the singular.
    EXPECT_EQ (bars_text (BarRange { 12, 14 }), "bars 12 to 14");
    EXPECT_EQ (bars_text (BarRange { 30, 30 }), "bar 30");
}

TEST (TempoTexts, TheTempoOfASpanIsTheMedianOfTheSegmentsStartingInIt)
{
    BeatMap map = even_map (40, 0.0, 0.5);
    // The second segment begins 5e-10 s before 12.0, as rounding might leave it, and must still
    // count as starting in a range from 12.0.
    set_tempo_segments (map, { { 0.0, 12.0, 120.0 }, { 12.0 - 5e-10, 13.0, 240.0 }, { 13.0, 14.0, 250.0 },
                               { 14.0, 21.0, 100.5 } });
    // From 12.0 to 13.5 the segments of 240 and 250 BPM start, and the median of two values is
    // their mean, 245. From 13.2 to 13.9 none starts, so the one holding 13.2 gives 250; the next
    // begins only at 14.0. Behind the last segment there is no tempo.
    struct Case
    {
        const char* name;
        double t0, t1;
        std::optional<double> bpm;
    } const cases[] = {
        { "two start in it, one a hair early", 12.0, 13.5, 245.0 },
        { "none starts in it: the one holding its start", 12.5, 12.9, 240.0 },
        { "an end is not a start", 13.2, 13.9, 250.0 },
        { "after the last segment", 30.0, 31.0, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (median_beat_in (map, c.t0, c.t1), c.bpm) << c.name;

    EXPECT_EQ (bpm_text (240.0), "240 BPM");
    // Rounding halves up would give 101 here; the next line alone could not tell the two ways
    // apart, as both make 102 of 101.5.
    EXPECT_EQ (bpm_text (100.5), "100 BPM") << "half to even";
    EXPECT_EQ (bpm_text (101.5), "102 BPM") << "half to even";
    EXPECT_EQ (bpm_text (119.6), "120 BPM");
}

TEST (TempoTexts, AMisfitSaysWhatIsWrongAndWhere)
{
    const BeatMap map = even_map (200, 0.0, 0.5); // bar 33 starts at 64.0 s
    struct Case
    {
        const char* name;
        // The values in order are the beats found, the fewest expected, the restarts of the count,
        // and the time of one restart if known. That restart is named by its bar when a beat lies
        // there (64.0 s is bar 33, as 32 * 2 = 64) and otherwise by the clock. The remaining ones
        // are only counted: 3 restarts become one place and 2 more. Having more beats than
        // expected, 20 against 16, is no misfit.
        TempoFit fit;
        const char* text;
    } const cases[] = {
        { "too few beats and restarts at a bar", { 12, 16, 3, 64.0, {} },
          "the song gives too few beats there (12 where 16 or more were expected), and the count of beats starts "
          "again at bar 33 and in 2 more places" },
        { "too few beats only", { 14, 16, 0, std::nullopt, {} },
          "the song gives too few beats there (14 where 16 or more were expected)" },
        { "a restart at an unknown place", { 16, 16, 2, std::nullopt, {} },
          "the count of beats starts again in it and in 1 more place" },
        { "a restart off the beats", { 20, 16, 1, 64.25, {} }, "the count of beats starts again at 1:04.3" },
        { "a good fit", { 16, 16, 0, std::nullopt, {} }, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (misfit_text (map, c.fit), c.text) << c.name;
}

TEST (TempoTexts, QuietPassagesAreListedInOneSentence)
{
    const QuietPassage a { 12.5, 14.0 };
    const QuietPassage b { 30.0, 31.25 };
    const QuietPassage c { 75.0, 80.0 };
    // No passage gives an empty text, so a caller gets no sentence about nothing. With two, the
    // word "and" joins them; from three on, commas come before it, and the closing words turn
    // plural from two on.
    EXPECT_EQ (quiet_passages_text ({}), "");
    EXPECT_EQ (quiet_passages_text ({ a }), "No beats from 0:12.5 to 0:14.0 (a quiet passage).");
    EXPECT_EQ (quiet_passages_text ({ a, b }), "No beats from 0:12.5 to 0:14.0 and from 0:30.0 to 0:31.3 (quiet passages).");
    EXPECT_EQ (quiet_passages_text ({ a, b, c }),
               "No beats from 0:12.5 to 0:14.0, from 0:30.0 to 0:31.3 and from 1:15.0 to 1:20.0 (quiet passages).");
}

TEST (TempoTexts, BarsAreShortOnlyAtHalfTheUsualCountOrLess)
{
    const BeatMap twos = even_map (40, 0.0, 0.5, 2);  // the usual count is 4
    const BeatMap threes = even_map (40, 0.0, 0.5, 3);
    const BeatMap pickup = even_map (40, 0.0, 0.5, 4, 2); // only the pickup has 2 beats

    // Bars of 2 beats last 1 s here, so the range meets several whole bars. Their median of 2 is
    // exactly half the usual 4, which still counts as short.
    const auto short_twos = short_bars_in (twos, 2.0, 6.0);
    ASSERT_TRUE (short_twos.has_value());
    EXPECT_EQ (short_twos->medianBeats, 2.0);
    EXPECT_EQ (short_twos->usualBeats, 4);
    EXPECT_FALSE (short_bars_in (threes, 2.0, 6.0).has_value()) << "3 of 4 is not half";
    // The range holds just the two pickup beats, at 0.0 and 0.5 s. Their count would pass as half
    // of 4, so the pickup has to be left out before the lengths are judged.
    EXPECT_FALSE (short_bars_in (pickup, 0.0, 0.5).has_value()) << "a pickup is not a whole bar";
    EXPECT_FALSE (short_bars_in (twos, 100.0, 101.0).has_value()) << "no bars there";
}
