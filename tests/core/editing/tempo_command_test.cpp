// Doubling and halving the tempo of a range of a synthetic map: the beats in the range, the
// beat that halving keeps, the constraints a command asks for, and the refusals decided before
// the map is re-fitted.

#include "core/editing/beat_queries.h"
#include "core/editing/constraint_lists.h"
#include "core/editing/halving.h"
#include "core/editing/tempo_command.h"

#include "tempo_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::testing;

namespace
{

const std::string range_sentence = "The time selection holds fewer than two beats in a row: select at least two beats.";
const std::string keep_sentence = "The beat to keep is not a beat of the time selection.";
const std::string old_map_sentence
    = "This beat map was made by an older analysis without the bar decoder; Re-analyse the song first.";
const std::string outside_sentence
    = "This beat map has beat corrections made outside the app that the tempo commands can't carry over.";

TempoChange doubling (double t0, double t1)
{
    // The first field selects the command, 0 here and 1 in halving. Doubling leaves the keep time
    // empty, because the old beats stay on the denser grid and no phase has to be chosen.
    return TempoChange { 0, t0, t1, std::nullopt };
}

TempoChange halving (double t0, double t1, std::optional<double> keep)
{
    return TempoChange { 1, t0, t1, keep };
}

// Lists the pins in the order the command made them, so a comparison checks order and number as
// well as times. A pin without a time shows up as -1.0, which no beat of these maps has, rather
// than being dropped from the list.
std::vector<double> pin_times (const TempoCorrection& correction)
{
    std::vector<double> times;
    for (const auto& pin : correction.pins)
        times.push_back (pin.t.value_or (-1.0));
    return times;
}

// The refusal check_tempo_command throws, as code and sentence; empty when it passes.
std::pair<std::string, std::string> check_refusal (const BeatMap& map, const TempoChange& change,
                                                   const DecoderParams& params)
{
    // Only a TempoRefusal is turned into a result. Any other exception leaves this function and
    // fails the calling test, so an unexpected error can't pass for a refusal.
    try
    {
        (void) check_tempo_command (map, change, params, false);
    }
    catch (const TempoRefusal& r)
    {
        return { std::string (r.code), r.message };
    }
    return {};
}

} // namespace

TEST (TempoRange, BeatsAtEitherEndBelongToTheRange)
{
    // Beat i lies at 1.0 + 0.5 i, so 2.0 s is index 2 and 4.0 s is index 6. Moving both ends
    // inwards by 0.01 s drops exactly those two beats, and a range with its ends swapped yields an
    // empty list instead of an error.
    const BeatMap map = even_map (40, 1.0, 0.5); // beats at 1.0, 1.5 ... 20.5
    EXPECT_EQ (beats_in_range (map, 2.0, 4.0), (std::vector<std::size_t> { 2, 3, 4, 5, 6 }));
    EXPECT_EQ (beats_in_range (map, 2.01, 3.99), (std::vector<std::size_t> { 3, 4, 5 }));
    EXPECT_TRUE (beats_in_range (map, 4.0, 2.0).empty());
    EXPECT_EQ (beats_in_range (map, 20.5, 30.0), (std::vector<std::size_t> { 39 }));
}

TEST (TempoRange, BarPositionsCountAPickupBackFromItsEnd)
{
    // Two pickup beats come before the first full bar of four, and the last bar is cut to the two
    // beats left. The pickup counts -2, -1 so that position 0 is a downbeat, and parity runs on
    // evenly across the bar line into the four-beat bar.
    const BeatMap map = even_map (8, 1.0, 0.5, 4, 2);
    EXPECT_EQ (bar_positions (map), (std::vector<std::int64_t> { -2, -1, 0, 1, 2, 3, 0, 1 }));
}

TEST (TempoRange, BeatToKeepFollowsTheBarOrAnEarlierCorrection)
{
    const BeatMap plain = even_map (40, 1.0, 0.5);
    BeatMap bridged = plain;
    // Index 2 is the beat at 2.0 s, the one parity 0 would keep in the range from 2.0 s. With it
    // bridged, the next beat at an even position is the downbeat at 3.0 s.
    flag_beat (bridged, 2, "bridged");
    const BeatMap pickup = even_map (40, 1.0, 0.5, 4, 2);

    // A user correction before the range at the halved tempo (twice 0.5 s), ending at 5.9 s:
    // beat 9 (5.5 s) lies in it, and the halved grid continues 2 beats on, at 6.5 s.
    BeatMap corrected = plain;
    Constraint earlier = constraint (3, "TempoRange", "user", 1.0, 5.9);
    earlier.pMin = 0.9;
    earlier.pMax = 1.1;
    corrected.constraints = { earlier };
    // Both variants change a single property of the matching correction, so each shows that this
    // property alone decides. Halving needs a beat length of 1.0 s, which lies within 0.9 to 1.1
    // but not within 0.4 to 0.6. Without a grid to continue, parity 0 falls back to the bar
    // position and keeps 6.0 s, index 10, the third beat of its bar.
    BeatMap other_tempo = corrected;
    other_tempo.constraints[0].pMin = 0.4;
    other_tempo.constraints[0].pMax = 0.6;
    BeatMap engine_range = corrected;
    engine_range.constraints[0].origin = "engine";

    struct Case
    {
        const char* name;
        const BeatMap* map;
        double t0;
        double t1;
        int parity;
        std::optional<double> keep;
    } const cases[] = {
        { "parity 0 keeps the third beat of the bar", &plain, 2.0, 5.0, 0, 2.0 },
        { "parity 1 keeps the fourth", &plain, 2.0, 5.0, 1, 2.5 },
        { "a bridged beat is passed over", &bridged, 2.0, 5.0, 0, 3.0 },
        { "a pickup's last beat has parity 1", &pickup, 1.0, 3.0, 1, 1.5 },
        { "a pickup's first beat has parity 0", &pickup, 1.0, 3.0, 0, 1.0 },
        { "without beats none", &plain, 30.0, 40.0, 0, std::nullopt },
        { "an earlier correction's grid is continued", &corrected, 6.0, 10.0, 0, 6.5 },
        { "parity 1 continues it one beat on", &corrected, 6.0, 10.0, 1, 6.0 },
        { "a correction at another tempo is not", &other_tempo, 6.0, 10.0, 0, 6.0 },
        { "an engine range that is no relevel is not", &engine_range, 6.0, 10.0, 0, 6.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (beat_to_keep (*c.map, c.t0, c.t1, c.parity), c.keep) << c.name;
}

TEST (TempoCommand, DoublingAsksForOneUserRangeAroundItsBeats)
{
    const BeatMap map = even_map (40, 1.0, 0.5); // beats 10.0 to 20.0 are indices 18 to 38
    const DecoderParams params = map_params();
    const TempoCorrection correction = check_tempo_command (map, doubling (9.9, 20.1), params, false);

    const Constraint& range = correction.range;
    // The map's next free constraint id is 10, and the range takes it as both id and sequence
    // number.
    EXPECT_EQ (range.id, 10);
    EXPECT_EQ (range.seq, 10);
    EXPECT_EQ (range.kind, "TempoRange");
    EXPECT_EQ (range.origin, "user");
    EXPECT_EQ (range.status, "ok");
    EXPECT_FALSE (range.step.has_value());
    // The range is widened by a microsecond at each end. The expected values repeat the same
    // arithmetic, so exact comparison of doubles works here.
    EXPECT_EQ (range.t0, 9.9 - 0.000001);
    EXPECT_EQ (range.t1, 20.1 + 0.000001);
    // The new beat length is half of 0.5 s, and the tolerance is applied as a ratio: divided out
    // for the lower limit and multiplied in for the upper one.
    EXPECT_EQ (range.pMin, 0.25 / (1.0 + params.eps_tr));
    EXPECT_EQ (range.pMax, 0.25 * (1.0 + params.eps_tr));
    // A doubling allows every meter of the map's evidence, with the dominant 4 first. The map
    // stores the set as 6, 3, 4, so this also shows that the stored order is not simply passed on.
    EXPECT_EQ (range.meters, (std::vector<std::int64_t> { 4, 3, 6 }));
    EXPECT_TRUE (correction.pins.empty());
    EXPECT_EQ (correction.beatLength, 0.25);

    // A beat whose model time lies further out widens the range to it, unless a pin holds
    // the beat to its own time.
    BeatMap drawn = map;
    {
        // The beats are held as shared const data, so the test changes a copy and swaps it in; map
        // itself keeps its old model time. Index 18 is the beat at 10.0 s, and its model time of
        // 9.8 s lies before the requested start of 9.9 s.
        auto beats = *drawn.beats;
        beats[18].tModel = 9.8;
        drawn.beats = std::make_shared<const std::vector<Beat>> (std::move (beats));
    }
    EXPECT_EQ (check_tempo_command (drawn, doubling (9.9, 20.1), params, false).range.t0, 9.8 - 0.000001);
    // The pin is 0.4 ms away from the beat at 10.0 s and still counts as holding it, so the start
    // returns to 9.9 s although the model time is unchanged.
    drawn.constraints = { constraint (4, "PinBeat", "user", 10.0004, 0.0) };
    EXPECT_EQ (check_tempo_command (drawn, doubling (9.9, 20.1), params, false).range.t0, 9.9 - 0.000001);
}

TEST (TempoCommand, HalvingPinsOneBeatInEveryRun)
{
    // Beat 24 (13.0 s) is bridged and beat 30 (16.0 s) starts a segment: three runs.
    BeatMap map = even_map (40, 1.0, 0.5);
    flag_beat (map, 24, "bridged");
    flag_beat (map, 30, "segment-start");
    const DecoderParams params = map_params();
    const TempoCorrection correction = check_tempo_command (map, halving (9.9, 20.1, 10.0), params, false);

    EXPECT_EQ (correction.range.id, 10);
    EXPECT_EQ (correction.range.meters, (std::vector<std::int64_t> { 4 }));
    EXPECT_EQ (correction.beatLength, 1.0);
    // The kept beat 18 is the third of its bar. The second run starts at beat 25, an odd distance
    // from it, so its pin falls on beat 26 (14.0 s), eight beats on. Beat 30 is twelve beats on
    // and can be pinned itself.
    EXPECT_EQ (pin_times (correction), (std::vector<double> { 10.0, 14.0, 16.0 }));
    // The pins take the ids directly after the range's 10, in time order.
    std::int64_t id = 11;
    for (const auto& pin : correction.pins)
    {
        EXPECT_EQ (pin.id, id);
        EXPECT_EQ (pin.seq, id);
        EXPECT_EQ (pin.kind, "PinBeat");
        EXPECT_EQ (pin.origin, "user");
        EXPECT_EQ (pin.status, "ok");
        ++id;
    }

    // In three-beat bars the shifted phase moves the pin of a run whose first beat of the kept
    // beat's parity lies an odd number of beats from it.
    BeatMap threes = even_map (40, 1.0, 0.5, 3);
    flag_beat (threes, 22, "bridged");
    // Beat 22 (12.0 s) is bridged, so the second run starts at beat 23. The plain pin is beat 24
    // (13.0 s), six beats after the kept beat 18. Beat 23 (12.5 s) is five beats on but sits at
    // position 2 of its bar, the same parity as the kept downbeat, and the shifted phase takes it.
    EXPECT_EQ (pin_times (check_tempo_command (threes, halving (9.9, 20.1, 10.0), params, false)),
               (std::vector<double> { 10.0, 13.0 }));
    EXPECT_EQ (pin_times (check_tempo_command (threes, halving (9.9, 20.1, 10.0), params, true)),
               (std::vector<double> { 10.0, 12.5 }));

    // Keeping 10.5 s (beat 19, the second of its bar): the second run's first beat of that
    // parity is beat 25 (13.5 s), an even number of beats on, so the shifted phase keeps the
    // plain pin at 12.5 s; it looks no further than that first beat (beat 28 at 15.0 s would
    // be an odd number on).
    EXPECT_EQ (pin_times (check_tempo_command (threes, halving (9.9, 20.1, 10.5), params, false)),
               (std::vector<double> { 10.5, 12.5 }));
    EXPECT_EQ (pin_times (check_tempo_command (threes, halving (9.9, 20.1, 10.5), params, true)),
               (std::vector<double> { 10.5, 12.5 }));
}

TEST (TempoCommand, AHalvingTakesTheSecondPhaseOnlyWhenItFitsBetter)
{
    // A fit needs at least the expected number of beats and no restarts. With 10 expected
    // throughout, fit (12, 1) fails on its restart and fit (9, 0) on its count.
    const auto fit = [] (std::int64_t found, std::int64_t restarts) {
        TempoFit f;
        f.beatsFound = found;
        f.beatsExpected = 10;
        f.restarts = restarts;
        return f;
    };
    struct Case
    {
        const char* name;
        TempoFit first;
        TempoFit second;
        // The second phase wins whenever it fits, even if the first fits with more beats. If it
        // doesn't fit, it wins only when the first doesn't either and it found strictly more
        // beats; restarts play no part in that comparison.
        bool second_taken;
    } const cases[] = {
        { "both fit", fit (10, 0), fit (12, 0), true },
        { "both fit, the first with more beats", fit (14, 0), fit (10, 0), true },
        { "only the first fits", fit (10, 0), fit (12, 1), false },
        { "only the second fits", fit (9, 0), fit (10, 0), true },
        { "neither fits, the second found more", fit (8, 0), fit (9, 0), true },
        { "neither fits, the second found more but restarts", fit (12, 1), fit (13, 2), true },
        { "neither fits, a tie keeps the first", fit (9, 0), fit (9, 0), false },
        { "neither fits, a tie in beats keeps the first whatever the restarts", fit (11, 2), fit (11, 1), false },
        { "neither fits, the first found more", fit (9, 0), fit (8, 0), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (prefer_second_phase (c.first, c.second), c.second_taken) << c.name;
}

TEST (TempoCommand, TheBeatToKeepMustBeABeatOfTheRange)
{
    BeatMap map = even_map (40, 1.0, 0.5);
    flag_beat (map, 20, "bridged"); // 11.0 s
    const DecoderParams params = map_params();
    struct Case
    {
        const char* name;
        std::optional<double> keep;
        // An empty code means the command passes. The cases at 0.4 and 0.6 ms put the matching
        // tolerance between those two distances.
        std::string code;
    } const cases[] = {
        { "on the beat", 10.0, "" },
        { "0.4 ms from a beat", 10.0004, "" },
        { "0.6 ms from a beat", 10.0006, "E_KEEP" },
        { "no keep time", std::nullopt, "E_KEEP" },
        { "a bridged beat", 11.0, "E_KEEP" },
        { "a beat outside the range", 5.0, "E_KEEP" },
    };
    for (const auto& c : cases)
    {
        const auto [code, sentence] = check_refusal (map, halving (9.9, 20.1, c.keep), params);
        EXPECT_EQ (code, c.code) << c.name;
        if (! c.code.empty())
        {
            EXPECT_EQ (sentence, keep_sentence) << c.name;
        }
    }
}

TEST (TempoCommand, NewBeatLengthsMustStayWithinWhatTheDecoderCounts)
{
    DecoderParams params = map_params();
    // The limits are set here so that the numbers in the expected sentences don't depend on the
    // built-in parameters.
    params.I_min = 0.15;
    params.I_max = 2.0;
    // Doubling takes 0.25 s to 0.125 s, below the 0.15 s limit. In the slow case, halving takes
    // 1.2 s to 2.4 s, above 2.0 s; its keep time of 2.2 s is the map's second beat, so the keep
    // check can't be what refuses it.
    const auto [fast_code, fast] = check_refusal (even_map (40, 1.0, 0.25), doubling (2.0, 6.0), params);
    EXPECT_EQ (fast_code, "E_TEMPO");
    EXPECT_EQ (fast, "Doubling would put the beats 125 ms apart, closer than Velmora counts beats (150 ms).");
    const auto [slow_code, slow] = check_refusal (even_map (20, 1.0, 1.2), halving (2.0, 10.0, 2.2), params);
    EXPECT_EQ (slow_code, "E_TEMPO");
    EXPECT_EQ (slow, "Halving would put the beats 2.40 s apart, further than Velmora counts beats (2.0 s).");
    // Both limits hold for both kinds: halving beats 0.06 s apart is still too close.
    EXPECT_EQ (check_refusal (even_map (40, 1.0, 0.06), halving (1.0, 2.0, 1.0), params).first, "E_TEMPO");
}

TEST (TempoCommand, RefusalsComeInTheirOrderBeforeAnyRefit)
{
    const BeatMap plain = even_map (40, 1.0, 0.5);
    BeatMap old_analysis = plain;
    {
        // An engine with an empty parameter object is what marks a map as analysed without the bar
        // decoder; even_map stores the full set.
        Engine engine;
        engine.params = Json::object();
        old_analysis.engine = std::make_shared<const Engine> (std::move (engine));
    }
    BeatMap user_meter = plain;
    user_meter.constraints = { constraint (3, "ForceMeter", "user", 2.0, 4.0) };
    // This map has both faults, so its case shows that the missing bar decoder is reported before
    // the user meter.
    BeatMap old_with_user_meter = old_analysis;
    old_with_user_meter.constraints = user_meter.constraints;
    BeatMap engine_meter = plain;
    engine_meter.constraints = { constraint (3, "ForceMeter", "engine", 2.0, 4.0) };
    // Both beats lie in the range, but the segment start at the second leaves two runs of one beat
    // each, so there is no beat interval to double.
    BeatMap split_pair = even_map (2, 1.0, 0.5);
    flag_beat (split_pair, 1, "segment-start");

    struct Case
    {
        const char* name;
        const BeatMap* map;
        TempoChange change;
        std::string code;
        std::string sentence;
    } const cases[] = {
        { "no bar decoder", &old_analysis, doubling (2.0, 6.0), "E_NO_BARS", old_map_sentence },
        { "no bar decoder comes first", &old_with_user_meter, doubling (2.0, 6.0), "E_NO_BARS", old_map_sentence },
        { "a user meter", &user_meter, halving (2.0, 6.0, 2.0), "E_CONSTRAINTS", outside_sentence },
        { "an engine meter does not block", &engine_meter, doubling (6.0, 2.0), "E_RANGE", range_sentence },
        { "t1 before t0", &plain, doubling (6.0, 2.0), "E_RANGE", range_sentence },
        { "t1 equal to t0", &plain, doubling (2.0, 2.0), "E_RANGE", range_sentence },
        { "one beat", &plain, doubling (2.0, 2.2), "E_RANGE", range_sentence },
        { "no beats", &plain, halving (30.0, 40.0, 30.0), "E_RANGE", range_sentence },
        { "two beats, the second starting a segment", &split_pair, doubling (0.0, 5.0), "E_RANGE", range_sentence },
        { "the keep time", &plain, halving (2.0, 6.0, 2.25), "E_KEEP", keep_sentence },
    };
    for (const auto& c : cases)
    {
        // The public entry point returns a refusal as a result instead of throwing. Its map still
        // has a beats list that can be read, only an empty one.
        const TempoResult result = apply_tempo_change (*c.map, c.change);
        EXPECT_FALSE (result.ok) << c.name;
        EXPECT_EQ (result.code, c.code) << c.name;
        EXPECT_EQ (result.message, c.sentence) << c.name;
        EXPECT_TRUE (result.map.beats->empty()) << c.name;
        EXPECT_TRUE (result.droppedIds.empty()) << c.name;
    }
}

TEST (TempoCommand, OnlyTheUsersOtherCorrectionsCountAsOutsideTheApp)
{
    BeatMap map = even_map (8, 1.0, 0.5);
    // The user's range and pin are kinds the tempo commands make themselves, and the engine's
    // constraints don't count whatever their kind. Adding a user Lock below is enough to change
    // the answer.
    map.constraints = { constraint (1, "TempoRange", "user", 1.0, 2.0), constraint (2, "PinBeat", "user", 1.5, 0.0),
                        constraint (3, "ForbidBeat", "engine", 2.0, 3.0), constraint (4, "TempoRange", "engine", 3.0, 4.0) };
    EXPECT_FALSE (has_outside_corrections (map));
    const auto ranges = user_tempo_ranges (map);
    ASSERT_EQ (ranges.size(), 1u);
    EXPECT_EQ (ranges[0].id, 1);
    map.constraints.push_back (constraint (5, "Lock", "user", 2.0, 3.0));
    EXPECT_TRUE (has_outside_corrections (map));
}

TEST (TempoCommand, ConstraintIdsThatWouldOverflowAreRefusedNotWrapped)
{
    BeatMap map = even_map (40, 1.0, 0.5);
    // A doubling needs one id and gets the last but one. A halving of this unbroken range also
    // needs one for its pin, which uses up the maximum and leaves no value the counter could move
    // on to.
    map.nextIds.constraints = std::numeric_limits<std::int64_t>::max() - 1;
    const DecoderParams params = map_params();
    EXPECT_NO_THROW ((void) check_tempo_command (map, doubling (2.0, 6.0), params, false));
    EXPECT_THROW ((void) check_tempo_command (map, halving (2.0, 6.0, 2.0), params, false), std::overflow_error);
}
