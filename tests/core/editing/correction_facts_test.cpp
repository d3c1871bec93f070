// The facts and words of the decoder's and the user's tempo corrections, why Re-analyse cannot
// carry the user's corrections, and what became of them after a re-analysis.

#include "core/editing/correction_facts.h"
#include "core/editing/tempo_carry.h"

#include "tempo_map.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::testing;

namespace
{

// Builds even maps, marks bars or adds constraints by hand, and compares the complete sentences
// made from them, so wording, bar numbers and punctuation are all fixed here. With four beats of
// 0.5 s to a bar, bar n starts at 2(n - 1) s, which turns each constraint's times into the bars
// named in the text. The first tests describe corrections in a map as it stands; the last two
// cover what stops a re-analysis and what is said after one.
const std::string outside_sentence
    = "This beat map has beat corrections made outside the app that Re-analyse can't carry over to a new analysis: "
      "it would lose them. Re-analyse it with the tool that made them.";

// 40 bars of 4 beats: bar n holds 2(n - 1) .. 2(n - 1) + 1.5 s.
BeatMap forty_bars()
{
    return even_map (160, 0.0, 0.5);
}

// Serves as the displayed bar numbers, one for each bar from the first on.
std::vector<std::int64_t> one_to (std::size_t n)
{
    std::vector<std::int64_t> numbers (n);
    std::iota (numbers.begin(), numbers.end(), std::int64_t { 1 });
    return numbers;
}

// The bars are shared and const, so the flags go into a copy that then replaces the map's pointer;
// other maps holding the old list do not change. Bars count from 1, so bar n is at index n - 1,
// and a number beyond the map throws.
void flag_bars (BeatMap& map, std::int64_t first, std::int64_t last)
{
    auto bars = *map.bars;
    for (auto n = first; n <= last; ++n)
        bars.at (static_cast<std::size_t> (n - 1)).flags.push_back ("relevelled");
    map.bars = std::make_shared<const std::vector<Bar>> (std::move (bars));
}

// Both the engine origin and the relevel step are set, since a range or pin without them does not
// count as part of that correction.
Constraint relevel (std::int64_t id, const std::string& kind, double t0, double t1)
{
    Constraint c = constraint (id, kind, "engine", t0, t1);
    c.step = "relevel";
    return c;
}

} // namespace

TEST (CorrectionFacts, WhichWayATempoWasCorrected)
{
    EXPECT_EQ (tempo_detected_text (true), "detected at double tempo");
    EXPECT_EQ (tempo_detected_text (false), "detected at half tempo");
}

// Bars join into one span only while they are neighbours and alike in their flags, range and pin.
// A flagged bar outside every relevel range is still listed, but without saying which tempo was
// detected.
TEST (CorrectionFacts, RelevelledBarsFormSpansOfLikeBars)
{
    BeatMap apart = forty_bars();
    flag_bars (apart, 12, 14);
    flag_bars (apart, 16, 17);
    EXPECT_EQ (tempo_correction_text (apart, one_to (40)), "bars 12 to 14; bars 16 to 17");
    EXPECT_EQ (tempo_correction_text (forty_bars(), one_to (40)), "") << "nothing relevelled";
    // The flagged bars are 12 to 17 and only three bars have a number here, so nothing is left to
    // name.
    EXPECT_EQ (tempo_correction_text (apart, { 1, 2, 3 }), "") << "only bars with a displayed number";
    BeatMap user_only = forty_bars();
    flag_bars (user_only, 4, 4);
    user_only.constraints = { constraint (1, "TempoRange", "user", 0.0, 80.0) };
    EXPECT_EQ (tempo_correction_text (user_only, one_to (40)), "bar 4") << "a user range is no relevel range";

    // A relevel range from bar 12's first beat to bar 15's: bar 15 is not in it, its end being
    // taken delta_c before t1. The pin inside says the step halved the tempo there.
    BeatMap ranged = forty_bars();
    flag_bars (ranged, 12, 15);
    flag_bars (ranged, 30, 30);
    // Bar 12 starts at 22.0 s and bar 15 at 28.0 s. With 0.035 s taken off, the first range ends
    // at 27.965 s, before bar 15 starts. The second range covers bar 30, which starts at 58.0 s.
    ranged.constraints = { relevel (1, "TempoRange", 22.0, 28.0), relevel (2, "TempoRange", 58.0, 59.5) };
    EXPECT_EQ (tempo_correction_text (ranged, one_to (40)),
               "bars 12 to 14 (detected at half tempo); bar 15; bar 30 (detected at half tempo)");
    // A relevel pin at 23.0 s turns the first range from half to double tempo. The user's pin at
    // 58.5 s lies in the second range and changes nothing there.
    ranged.constraints.push_back (relevel (3, "PinBeat", 23.0, 0.0));
    Constraint user_pin = constraint (4, "PinBeat", "user", 58.5, 0.0); // not the relevel step's
    ranged.constraints.push_back (user_pin);
    EXPECT_EQ (tempo_correction_text (ranged, one_to (40)),
               "bars 12 to 14 (detected at double tempo); bar 15; bar 30 (detected at half tempo)");

    // One entry for each bar, so index 13 is bar 14, inside the pinned range, index 14 is bar 15,
    // flagged but outside it, and index 15 is bar 16, which has no flag.
    const auto flags = relevelled_spans (ranged);
    ASSERT_EQ (flags.size(), 40u);
    EXPECT_TRUE (flags[13].relevelled && flags[13].relevelledInRange && flags[13].relevelledWithPin);
    EXPECT_TRUE (flags[14].relevelled && ! flags[14].relevelledInRange && ! flags[14].relevelledWithPin);
    EXPECT_FALSE (flags[15].relevelled || flags[15].relevelledInRange);

    BeatMap old_analysis = ranged;
    // A default Engine replaces the map's own, and the text must come out the same.
    old_analysis.engine = std::make_shared<const Engine>();
    EXPECT_EQ (tempo_correction_text (old_analysis, one_to (40)), tempo_correction_text (ranged, one_to (40)))
        << "delta_c falls back to 0.035 s";
}

// Ranges are listed by start time, not in the order they were added, so the one at 2.0 s comes
// first. The two that start at 20.0 s each get an entry, although one lies within the other.
TEST (CorrectionFacts, TempoSetByYouListsRangesByTheirStart)
{
    BeatMap map = forty_bars();
    set_tempo_segments (map, { { 0.0, 20.0, 120.0 }, { 20.0, 30.0, 240.0 }, { 30.0, 81.0, 120.0 } });
    // From 20.0 to 25.5 s is bar 11 to the last beat of bar 13. The engine's range is not the
    // user's and is left out, and 13.6 to 13.9 s falls between two beats, so it names no bar.
    map.constraints = { constraint (1, "TempoRange", "user", 20.0, 25.5), constraint (2, "TempoRange", "user", 20.0, 21.5),
                        constraint (3, "TempoRange", "engine", 40.0, 41.5), constraint (4, "TempoRange", "user", 2.0, 3.5),
                        constraint (5, "TempoRange", "user", 13.6, 13.9) };
    EXPECT_EQ (user_tempo_text (map, one_to (40)), "bar 2 at 120 BPM; bars 11 to 13 at 240 BPM; bar 11 at 240 BPM");

    // The same ranges as flags by bar index: 1 is bar 2, and 10 to 12 are bars 11 to 13, set once
    // though two ranges cover bar 11.
    std::vector<bool> expected (40, false);
    for (const std::size_t i : { 1, 10, 11, 12 })
        expected[i] = true;
    EXPECT_EQ (bars_in_user_tempo (map), expected);

    // Cuts the list down to its fourth constraint, the user's range over bar 2.
    map.constraints.resize (4);
    map.constraints.erase (map.constraints.begin(), map.constraints.begin() + 3);
    EXPECT_EQ (user_tempo_text (map, one_to (40)), "bar 2 at 120 BPM");
    map.constraints.clear();
    EXPECT_EQ (user_tempo_text (map, one_to (40)), "");
}

TEST (CorrectionFacts, ReanalyseIsBlockedByCorrectionsItCannotCarry)
{
    BeatMap map = even_map (200, 0.0, 0.5);
    const Constraint range = constraint (1, "TempoRange", "user", 10.0, 20.0);
    const Constraint pin_inside = constraint (2, "PinBeat", "user", 20.0, 0.0);
    // 83.25 s is 1 min 23.25 s, which the sentence rounds up to 1:23.3.
    const Constraint pin_outside = constraint (3, "PinBeat", "user", 83.25, 0.0);
    const Constraint later_outside = constraint (4, "PinBeat", "user", 5.0, 0.0);
    const Constraint lock = constraint (5, "Lock", "user", 30.0, 40.0);
    const Constraint engine_lock = constraint (6, "Lock", "engine", 30.0, 40.0);
    const std::string pin_sentence
        = "This beat map holds beat corrections of yours that Re-analyse cannot carry over to a new analysis: a beat "
          "pinned at 1:23.3, outside the bars whose tempo you set, would be lost. Ctrl+Z back to before it was "
          "pinned, or re-analyse the map with the tool that pinned it.";
    struct Case
    {
        const char* name;
        std::vector<Constraint> constraints;
        std::string sentence;
    } const cases[] = {
        { "no corrections", {}, "" },
        { "a range with its pin", { range, pin_inside, engine_lock }, "" },
        { "a user lock", { range, lock }, outside_sentence },
        { "a user lock before a pin outside", { pin_outside, lock }, outside_sentence },
        { "a pin outside", { range, pin_inside, pin_outside }, pin_sentence },
        { "the first pin outside is named", { pin_outside, later_outside, range }, pin_sentence },
    };
    for (const auto& c : cases)
    {
        map.constraints = c.constraints;
        EXPECT_EQ (reanalyse_blocker (map), c.sentence) << c.name;
    }
}

// Each range carries its fit to the new analysis. If all of them fit, several are summed up in one
// sentence with their count; once one does not, each is told on its own with its bars.
TEST (CorrectionFacts, AfterAReanalysisEachCarriedTempoStaysOrNoLongerFits)
{
    CarriedTempo carried;
    carried.map = even_map (200, 0.0, 0.5); // bar n holds 2(n - 1) .. 2(n - 1) + 1.5 s; lasts 101 s
    set_tempo_segments (carried.map, { { 0.0, 100.0, 120.0 } });
    const BeatMap& map = carried.map;
    const TempoFit good { 32, 30, 0, std::nullopt, {} };
    // The first two numbers appear in the report as the beats found, 14, and the beats expected,
    // 16.
    const TempoFit too_few { 14, 16, 0, std::nullopt, {} };
    const CarriedRange verse { constraint (1, "TempoRange", "user", 8.0, 23.5), good };
    const CarriedRange bridge { constraint (2, "TempoRange", "user", 78.0, 95.5), too_few };
    // This range starts after the map's last beat at 99.5 s, so the report gives its times instead
    // of bars.
    const CarriedRange beyond { constraint (3, "TempoRange", "user", 110.0, 115.0), good };

    EXPECT_EQ (reanalysis_tempo_report (map, carried), "") << "nothing carried";

    carried.ranges = { verse, bridge };
    // Verse starts with bar 5 at 8.0 s and ends on bar 12's last beat at 23.5 s; bridge runs from
    // bar 40 at 78.0 s to bar 48's last beat at 95.5 s. Each sentence ends with a space, which is
    // part of the comparison.
    EXPECT_EQ (reanalysis_tempo_report (map, carried),
               "The tempo you set from bar 5 to bar 12 (120 BPM) stays. The tempo you set from bar 40 to bar 48 no longer "
               "fits the new analysis: the song gives too few beats there (14 where 16 or more were expected), so check "
               "it, or take the re-analysis back. ");

    carried.ranges = { verse, beyond };
    EXPECT_EQ (reanalysis_tempo_report (map, carried), "The 2 tempos you set stay. ");

    carried.ranges = { beyond };
    EXPECT_EQ (reanalysis_tempo_report (map, carried), "The tempo you set from 1:50.0 to 1:55.0 stays. ")
        << "no bar and no tempo there";
}
