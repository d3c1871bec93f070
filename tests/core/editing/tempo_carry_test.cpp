// Carrying the user's tempo corrections to a re-analysis: which corrections travel, and a
// synthetic song decoded again, from evidence a little off the old map's, under two ranges.

#include "core/decoder/decode_error.h"
#include "core/decoder/decode_full.h"
#include "core/decoder/redecode.h"
#include "core/editing/constraint_lists.h"
#include "core/editing/correction_facts.h"
#include "core/editing/tempo_carry.h"
#include "core/editing/tempo_fit.h"

#include "../decoder/decode_test_song.h"
#include "tempo_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::testing;

namespace
{

// The whole sentence is compared, so a change to the wording of the refusal must be made here too.
const std::string cannot_carry = "This beat map has beat corrections made outside the app that Re-analyse can't carry over.";

// The bounds are beat intervals in seconds. 0.45 to 0.55 lies around the 0.5 s beat of the songs
// here, so a decode held to this range can keep their tempo, about 109 to 133 BPM. The status is
// passed in so that tests can start from stale ones.
Constraint user_range (std::int64_t id, double t0, double t1, const std::string& status)
{
    Constraint c = constraint (id, "TempoRange", "user", t0, t1);
    c.pMin = 0.45;
    c.pMax = 0.55;
    c.status = status;
    return c;
}

// Keeps the order of the list, so comparing the result checks order as well as membership.
std::vector<std::int64_t> ids_of (const std::vector<Constraint>& constraints)
{
    std::vector<std::int64_t> ids;
    for (const auto& c : constraints)
        ids.push_back (c.id);
    return ids;
}

// A 120 BPM song in 4/4 from first_beat on, decoded as a fresh analysis.
BeatMap steady_song (double first_beat)
{
    // Beats 0.5 s apart in bars of four. Moving first_beat shifts the whole grid, which is how the
    // tests get a fresh analysis slightly off the old one.
    decode_test::Song song;
    song.steady (first_beat, 59.5, 0.5, 4);
    return decode_test::decoded_map (song.evidence(), song.duration);
}

} // namespace

// The answer is all or nothing: one correction of the user's that cannot travel makes the whole
// result empty, and the engine's own constraints are passed over without a refusal. The range
// starts as "orphan" to show that an old status does not travel with it.
TEST (TempoCarry, OnlyTheTempoCommandsCorrectionsTravel)
{
    BeatMap map = even_map (40, 0.0, 0.5);
    const Constraint range = user_range (1, 2.0, 6.0, "orphan");
    Constraint engine_pin = constraint (2, "PinBeat", "engine", 15.0, 0.0);
    Constraint engine_range = constraint (3, "TempoRange", "engine", 10.0, 12.0);
    engine_range.step = "relevel";
    // An empty list and no list differ: the first means there is nothing to carry, the second that
    // something cannot be carried. The range's ends belong to it, so pins at 2.0 and 6.0 pass and
    // 6.001 does not. A pin listed before its range still counts as covered, and the list keeps
    // its order, 4 then 1. A ForbidBeat is refused even inside a range.
    struct Case
    {
        const char* name;
        std::vector<Constraint> constraints;
        std::optional<std::vector<std::int64_t>> carried;
    } const cases[] = {
        { "nothing of the user's", { engine_pin, engine_range }, std::vector<std::int64_t> {} },
        { "pins at either end", { engine_pin, range, constraint (4, "PinBeat", "user", 2.0, 0.0),
                                  constraint (5, "PinBeat", "user", 6.0, 0.0) },
          std::vector<std::int64_t> { 1, 4, 5 } },
        { "a pin 1 ms outside", { range, constraint (4, "PinBeat", "user", 6.001, 0.0) }, std::nullopt },
        { "a pin before its range", { constraint (4, "PinBeat", "user", 3.0, 0.0), range },
          std::vector<std::int64_t> { 4, 1 } },
        { "a user ForbidBeat without any range", { constraint (4, "ForbidBeat", "user", 3.0, 4.0) }, std::nullopt },
        { "a user ForbidBeat inside a range", { range, constraint (4, "ForbidBeat", "user", 3.0, 4.0) }, std::nullopt },
    };
    for (const auto& c : cases)
    {
        map.constraints = c.constraints;
        const auto carried = user_tempo_corrections (map);
        // Both must agree on having a list before either is read, as the lines below dereference
        // them.
        ASSERT_EQ (carried.has_value(), c.carried.has_value()) << c.name;
        if (! carried.has_value())
            continue;
        EXPECT_EQ (ids_of (*carried), *c.carried) << c.name;
        // Whatever status a correction had in the old map, it travels as "ok", because the old
        // verdict was about the old analysis.
        for (const auto& k : *carried)
            EXPECT_EQ (k.status, "ok") << c.name;
    }
}

// Two ranges with stale statuses and three pins are carried to a map whose beats lie 10 ms later.
// Each range must be followed and measured by itself, so that a good fit in one cannot hide a poor
// one in the other.
TEST (TempoCarry, BothRangesAreCarriedWithTheirOwnFit)
{
    BeatMap old_map = steady_song (0.5);
    const Constraint verse = user_range (101, 10.0, 20.0, "orphan");
    const Constraint chorus = user_range (103, 35.0, 45.0, "relaxed");
    Constraint pin = constraint (102, "PinBeat", "user", 12.0, 0.0);
    // A key with no field of its own, to show that a pin is carried whole and not rebuilt from its
    // known fields.
    pin.extras.emplace_back ("note", Json ("kept"));
    old_map.constraints = { verse, pin, chorus, constraint (104, "PinBeat", "user", 36.0, 0.0),
                            constraint (105, "PinBeat", "user", 45.0, 0.0) };
    const BeatMap fresh = steady_song (0.51);
    const BeatMap fresh_copy = fresh;

    const CarriedTempo carried = carry_over_tempo (fresh, old_map);
    ASSERT_EQ (carried.ranges.size(), 2u);
    EXPECT_EQ (carried.ranges[0].range.id, 101);
    EXPECT_EQ (carried.ranges[1].range.id, 103);
    for (const auto& [range, fit, followed] : carried.ranges)
    {
        EXPECT_EQ (range.status, "ok") << range.id;
        EXPECT_TRUE (followed) << range.id;
        EXPECT_TRUE (fit.fits()) << range.id << ": " << fit.beatsFound << " of " << fit.beatsExpected << ", "
                                 << fit.restarts << " restarts";
        // Ten seconds at 0.5 s a beat make 20 beats, the least each range should find.
        EXPECT_GE (fit.beatsFound, 20) << range.id;
    }
    // The ends stay where the user set them, although the fresh map's nearest beats lie 10 ms
    // later.
    EXPECT_EQ (carried.ranges[0].range.t0, 10.0);
    EXPECT_EQ (carried.ranges[1].range.t1, 45.0);

    // Constraints of other origins are skipped, as the fresh map may hold its own beside the
    // carried ones.
    std::vector<std::int64_t> user_ids;
    for (const auto& c : carried.map.constraints)
        if (c.origin == "user")
        {
            user_ids.push_back (c.id);
            if (c.id == 102)
            {
                EXPECT_EQ (c.extras, pin.extras) << "a carried pin keeps its further keys";
            }
        }
    EXPECT_EQ (user_ids, (std::vector<std::int64_t> { 101, 102, 103, 104, 105 }));
    EXPECT_EQ (fresh.constraints.size(), fresh_copy.constraints.size()) << "the fresh map is not changed";
    // The count is of ranges, not corrections: five constraints travel, but two of them set a
    // tempo. The sentence ends in a space so that more text can follow it.
    EXPECT_EQ (reanalysis_tempo_report (carried.map, carried), "The 2 tempos you set stay. ");
}

// The pin lies 1 ms past the range's end. The range alone could be carried, but dropping the pin
// silently would lose a correction, so the call throws instead of returning a map.
TEST (TempoCarry, CorrectionsThatCannotBeCarriedAreRefused)
{
    const BeatMap fresh = steady_song (0.51);
    BeatMap old_map = steady_song (0.5);
    old_map.constraints = { user_range (1, 10.0, 20.0, "ok"), constraint (2, "PinBeat", "user", 20.001, 0.0) };
    try
    {
        (void) carry_over_tempo (fresh, old_map);
        // Reached when nothing was thrown; without it the test would pass on a call that carried
        // the pin.
        FAIL() << "a pin outside the range was carried";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_EQ (e.what(), cannot_carry);
    }
}

TEST (TempoCarry, ARangeNoDecodeCanFollowIsLeftOutAndReportedWithoutFailing)
{
    const BeatMap fresh = steady_song (0.51);
    BeatMap old_map = steady_song (0.5);
    const DecoderParams params = full_params_of_map (fresh);
    // The report joins one sentence to the next, so this one is searched for within it rather than
    // compared with the whole.
    const std::string lost = "The tempo you set from bar 6 to bar 11 no longer fits the new analysis: its shortest and "
                             "longest beat intervals are not both set, above zero and in order, and the re-analysis "
                             "could not keep it, so check it, or take the re-analysis back. ";
    // Each case leaves the pair of bounds unusable in a different way: one of them missing, or the
    // longest at zero or below.
    struct Case
    {
        const char* name;
        std::optional<double> p_min, p_max;
    } const cases[] = {
        { "no longest beat", 0.45, std::nullopt },
        { "a longest beat of 0", 0.45, 0.0 },
        { "a negative longest beat", 0.45, -0.5 },
        { "no shortest beat", std::nullopt, 0.55 },
    };
    for (const auto& c : cases)
    {
        Constraint bare = constraint (1, "TempoRange", "user", 10.0, 20.0);
        bare.pMin = c.p_min;
        bare.pMax = c.p_max;
        // The pin at 15.0 lies inside the faulty range and outside the sound one from 30 to 40. It
        // may travel because the faulty range still covers it, even though that range is then left
        // out of the map.
        old_map.constraints = { bare, user_range (2, 30.0, 40.0, "ok"), constraint (3, "PinBeat", "user", 15.0, 0.0) };

        // The decoder itself still refuses such a range in a sentence.
        EXPECT_THROW ((void) redecode_tempo_ranges (fresh, old_map.constraints), DecodeError) << c.name;

        CarriedTempo carried;
        ASSERT_NO_THROW (carried = carry_over_tempo (fresh, old_map)) << c.name;
        // Both ranges stay in this list, the lost one marked as not followed, because the report
        // needs it to tell the user; the map's constraints hold just the one that was followed.
        ASSERT_EQ (carried.ranges.size(), 2u) << c.name;
        EXPECT_FALSE (carried.ranges[0].followed) << c.name;
        EXPECT_TRUE (carried.ranges[1].followed) << c.name;
        EXPECT_EQ (ids_of (user_tempo_ranges (carried.map)), (std::vector<std::int64_t> { 2 }))
            << c.name << ": only the range the decode followed is in the re-analysed map";
        EXPECT_EQ (ids_of (pins_with_origin (carried.map.constraints, "user")), (std::vector<std::int64_t> { 3 }))
            << c.name << ": the pin still travels";

        std::string report;
        ASSERT_NO_THROW (report = reanalysis_tempo_report (carried.map, carried)) << c.name;
        EXPECT_NE (report.find (lost), std::string::npos) << c.name << ": " << report;
    }

    // Without a positive longest beat a range expects no beats, so measuring it cannot fail.
    Constraint bare = constraint (1, "TempoRange", "user", 10.0, 20.0);
    // The fit is still asked for on a range that no decode could follow, so it must return a count
    // of zero here and not divide by a missing or zero interval.
    EXPECT_EQ (check_tempo_fit (fresh, old_map, bare, params).beatsExpected, 0);
}
