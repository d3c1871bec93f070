/*
 * Checks the wording that describes tempo corrections and the tempo lookups behind it, on a
 * regular map of twenty bars where times convert to bar numbers by hand. Each test adds relevelled
 * flags, constraints or tempo segments to that map and compares the complete text, so separators,
 * order and singular or plural forms count too. Bar indices start at 0 while the printed numbers
 * come from a separate list starting at 1, so index 11 reads as bar 12 and starts at 22 s.
 */
#include "core/editing/tempo_facts.h"
#include "core/editing/tempo_span_texts.h"
#include "tests/support/map_builder.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace
{

// Twenty 4/4 bars, bar i (from 0) starting at 2i seconds, beats 0.5 s apart; bar i shows i + 1.
velmora::BeatMap twenty_bars (const std::vector<std::size_t>& relevelled)
{
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (20), 0.0, 0.5);
    auto bars = *map.bars;
    for (const std::size_t i : relevelled)
        bars[i].flags.push_back ("relevelled");
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
    return map;
}

std::vector<std::int64_t> numbers()
{
    std::vector<std::int64_t> n (20);
    std::iota (n.begin(), n.end(), std::int64_t { 1 });
    return n;
}

velmora::Constraint tempo_range (const char* origin, double t0, double t1)
{
    velmora::Constraint c;
    c.kind = "TempoRange";
    c.origin = origin;
    // Only engine ranges get the relevel step; a user range leaves it unset, which keeps the two
    // kinds apart in the texts.
    if (std::string (origin) == "engine")
        c.step = "relevel";
    c.t0 = t0;
    c.t1 = t1;
    return c;
}

velmora::Constraint relevel_pin (double t)
{
    velmora::Constraint c;
    c.kind = "PinBeat";
    c.origin = "engine";
    c.step = "relevel";
    c.t = t;
    return c;
}

TEST (TempoCorrectionText, RunsOfRelevelledBarsWithTheWayTheyWent)
{
    struct Case { const char* name; std::vector<std::size_t> relevelled; std::vector<velmora::Constraint> constraints; const char* text; };
    // A relevel range with a pin inside it means the beats were halved, so the song had been
    // detected at double tempo; without a pin they were doubled. Where only part of a run is
    // covered, the run is split: the range from 20 to 22 s covers bar 11, while bar 12 starts
    // exactly at its end and is listed separately without a direction.
    const Case cases[] = {
        { "nothing relevelled", {}, {}, "" },
        { "two runs outside every range", { 11, 12, 13, 15, 16 }, {}, "bars 12 to 14; bars 16 to 17" },
        { "a range without a pin was heard at half tempo", { 11, 12, 13, 15, 16 }, { tempo_range ("engine", 22.0, 28.0) },
          "bars 12 to 14 (detected at half tempo); bars 16 to 17" },
        { "a pin in the range: halved", { 11, 12, 13 }, { tempo_range ("engine", 22.0, 28.0), relevel_pin (24.0) },
          "bars 12 to 14 (detected at double tempo)" },
        { "a range ending on the next bar's first beat leaves that bar out", { 10, 11 }, { tempo_range ("engine", 20.0, 22.0) },
          "bar 11 (detected at half tempo); bar 12" },
        { "a user range is no relevel range", { 3 }, { tempo_range ("user", 0.0, 40.0) }, "bar 4" },
    };
    for (const auto& c : cases)
    {
        auto map = twenty_bars (c.relevelled);
        map.constraints = c.constraints;
        EXPECT_EQ (velmora::tempo_correction_text (map, numbers()), c.text) << c.name;
    }
}

TEST (UserTempoText, RangesByStartWithTheirBarsAndMedianTempo)
{
    auto map = twenty_bars ({});
    map.constraints = { tempo_range ("user", 10.0, 13.9), tempo_range ("user", 4.0, 5.0), tempo_range ("user", 100.0, 110.0),
                        tempo_range ("user", 10.0, 10.2) };
    velmora::Tempo tempo;
    // The range from 10.0 to 13.9 s reads 90 BPM because only the second segment starts inside it,
    // at 12.0 s. No segment starts in the ranges at 4.0 s and from 10.0 to 10.2 s, so they take
    // the 120 BPM of the segment they begin in.
    tempo.segments = { { 0.0, 12.0, 0.5, 120.0, false, false, {} }, { 12.0, 40.0, 0.5, 90.0, false, false, {} } };
    map.tempo = std::make_shared<const velmora::Tempo> (std::move (tempo));

    EXPECT_EQ (velmora::user_tempo_text (map, numbers()), "bar 3 at 120 BPM; bars 6 to 7 at 90 BPM; bar 6 at 120 BPM")
        << "a range over no beat is left out; equal starts keep the map's order";
    const auto flags = velmora::bars_in_user_tempo (map);
    std::vector<std::size_t> flagged;
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i] != 0)
            flagged.push_back (i);
    EXPECT_EQ (flagged, (std::vector<std::size_t> { 2, 5, 6 }));
    EXPECT_EQ (velmora::user_tempo_text (twenty_bars ({}), numbers()), "");
}

TEST (TempoSpanTexts, WholeBpmHalvesToEvenAndTheMedianOfSegmentsStartingInTheSpan)
{
    // Ties go to the even number: 120.5 down to 120, but 121.5 up to 122.
    EXPECT_EQ (velmora::bpm_text (120.5), "120 BPM");
    EXPECT_EQ (velmora::bpm_text (121.5), "122 BPM");
    auto map = twenty_bars ({});
    velmora::Tempo tempo;
    tempo.segments = { { 0.0, 4.0, 0.5, 100.0, false, false, {} }, { 4.0, 8.0, 0.5, 110.0, false, false, {} },
                       { 8.0, 12.0, 0.5, 140.0, false, false, {} } };
    map.tempo = std::make_shared<const velmora::Tempo> (std::move (tempo));
    // Both ends of the span count, so the segment starting at 8.0 s joins the one at 4.0 s, and
    // (110 + 140) / 2 gives 125.
    EXPECT_EQ (velmora::median_beat_in (map, 4.0, 8.0), 125.0) << "the mean of the two that start in it";
    EXPECT_EQ (velmora::median_beat_in (map, 1.0, 3.0), 100.0) << "none starts in it: the one holding its start";
    // The last segment ends at 12.0 s, so none starts in this span or holds its start.
    EXPECT_FALSE (velmora::median_beat_in (map, 20.0, 30.0).has_value());
}

} // namespace
