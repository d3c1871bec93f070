/*
 * Checks that a beat map can be decoded again under changed constraints without losing the
 * identity of what stayed in place. The CarryIds tests feed small hand-made beat and bar lists to
 * the id matching, while the Redecode tests run the decoder on a synthetic song prepared by
 * song_map and compare the old map with the new one. Expected cue and section bars are worked out
 * here by plain walks over the bars, apart from the Grid that song_map uses. The last test applies
 * an empty decode, to see stale positions cleared.
 */
#include "decode_test_song.h"

#include "core/checks/map_checks.h"
#include "core/decoder/decode_driver.h"
#include "core/decoder/id_carry.h"
#include "core/decoder/redecode.h"
#include "core/grid/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora
{
namespace
{
// The model time equals the played time, so matching by either gives the same result until a test
// sets the two apart.
Beat model_beat (std::int64_t id, double t)
{
    Beat b;
    b.id = id;
    b.t = t;
    b.tModel = t;
    b.src = "model";
    return b;
}

Bar bar_on (std::int64_t id, std::int64_t start)
{
    Bar b;
    b.id = id;
    b.startBeatId = start;
    return b;
}

std::string problems_of (const BeatMap& map)
{
    // Joining the problem texts lets a comparison with an empty string print the whole list when a
    // check fails.
    std::string text;
    for (const auto& p : check_beat_map (map))
        text += problem_text (p) + "\n";
    return text;
}

// A decoded song with a cue before its first beat, a cue and a section inside it.
BeatMap song_map()
{
    const auto song = decode_test::half_tempo_song();
    auto map = decode_test::decoded_map (song.evidence(), song.duration);
    // 0.2 s lies before the first beat, so this cue gets no position; 11.3 s lies inside the song
    // and does.
    for (const double t : { 0.2, 11.3 })
    {
        Cue cue;
        cue.id = static_cast<std::int64_t> (map.cues.size()) + 1;
        cue.t = t;
        cue.name = "cue";
        cue.kind = "marker";
        map.cues.push_back (cue);
    }
    Section section;
    section.id = 1;
    section.t = 32.49;
    section.name = "Chorus";
    section.src = "user";
    map.sections.push_back (section);

    // The Grid reads beats and bars from the map, so it can be built only after decoding; the cue
    // positions and the section's bar are then derived from it.
    const Grid grid (map);
    for (auto& cue : map.cues)
        cue.pos = grid.position_at (cue.t);
    // The result is dereferenced without a check, which relies on the decoded song having bars.
    const auto nearest = grid.nearest_bar (section.t);
    map.sections[0].barId = nearest->bar_id;
    map.sections[0].onGrid = nearest->on_grid;
    map.raise_next_ids();
    return map;
}

// The id of the bar holding time t, found by walking the bars' start times.
std::int64_t bar_holding (const BeatMap& map, double t)
{
    std::map<std::int64_t, double> times;
    for (const auto& b : *map.beats)
        times[b.id] = b.t;
    // Ids start at 1, so 0 means that no bar starts at or before t. The last match wins, which
    // gives the right bar only while the bars are in time order.
    std::int64_t id = 0;
    for (const auto& bar : *map.bars)
        if (times.at (bar.startBeatId) <= t)
            id = bar.id;
    return id;
}

// The id of the first bar whose start lies nearest time t.
std::int64_t bar_nearest (const BeatMap& map, double t)
{
    std::map<std::int64_t, double> times;
    for (const auto& b : *map.beats)
        times[b.id] = b.t;
    std::int64_t id = 0;
    double best = 1e300;
    // The strict comparison keeps the earlier bar when two starts are equally far away. A bar
    // whose start beat is not in the map makes at() throw.
    for (const auto& bar : *map.bars)
        if (std::abs (times.at (bar.startBeatId) - t) < best)
        {
            best = std::abs (times.at (bar.startBeatId) - t);
            id = bar.id;
        }
    return id;
}

//==============================================================================
TEST (CarryIds, KeepTheIdsOfBeatsThatDidNotMove)
{
    // The gap between 5 and 9 shows that ids are carried over and not counted anew.
    const std::vector<Beat> old_beats { model_beat (4, 1.0), model_beat (5, 1.5), model_beat (9, 2.0) };
    struct Case
    {
        const char* name;
        std::vector<Beat> fresh;
        std::vector<double> new_pins;
        std::vector<std::int64_t> ids;
    };
    // Its played time is 40 ms away from old beat 5, but its model time is exactly 1.5. With a pin
    // at 1.54 the played time is matched and finds nothing, so it gets 20; without the pin the
    // model time is matched and it keeps 5.
    auto pinned = model_beat (2, 1.54);
    pinned.tModel = 1.5;
    // The old beats are at 1.0, 1.5 and 2.0 s, and 20 is the next free beat id, so a 20 marks a
    // beat that matched no old one. A distance of 0.5 ms still counts as a match.
    const Case cases[] = {
        { "unchanged", { model_beat (1, 1.0), model_beat (2, 1.5), model_beat (3, 2.0) }, {}, { 4, 5, 9 } },
        { "0.5 ms away keeps its id", { model_beat (1, 1.0), model_beat (2, 1.5005), model_beat (3, 2.0) }, {}, { 4, 5, 9 } },
        { "0.6 ms away gets a fresh one", { model_beat (1, 1.0), model_beat (2, 1.5006), model_beat (3, 2.0) }, {}, { 4, 20, 9 } },
        { "a beat more", { model_beat (1, 1.0), model_beat (2, 1.25), model_beat (3, 1.5), model_beat (4, 2.0) }, {}, { 4, 20, 5, 9 } },
        { "a beat less", { model_beat (1, 1.0), model_beat (2, 2.0) }, {}, { 4, 9 } },
        { "pinned: matched by its t, not its tModel", { model_beat (1, 1.0), pinned, model_beat (3, 2.0) }, { 1.54 }, { 4, 20, 9 } },
        { "unpinned: matched by its tModel", { model_beat (1, 1.0), pinned, model_beat (3, 2.0) }, {}, { 4, 5, 9 } },
    };
    for (const auto& c : cases)
    {
        // carry_ids rewrites the ids in place, so it needs a copy of the constant case.
        auto beats = c.fresh;
        std::vector<Bar> bars;
        carry_ids (old_beats, beats, bars, {}, 20, 1, {}, c.new_pins);
        std::vector<std::int64_t> ids;
        for (const auto& b : beats)
            ids.push_back (b.id);
        EXPECT_EQ (ids, c.ids) << c.name;
    }
}

TEST (CarryIds, GiveAnOldBarIdOnceOnly)
{
    // The first three beats take the old ids 4, 5 and 9, and the one at 2.5 s gets the fresh id
    // 10. Two bars start on the first beat, but old bar 7 can be handed out just once, so the
    // second takes 11. The bar on the third beat finds old bar 8, and the last one, on a fresh
    // beat, takes 12.
    const std::vector<Beat> old_beats { model_beat (4, 1.0), model_beat (5, 1.5), model_beat (9, 2.0) };
    std::vector<Beat> beats { model_beat (1, 1.0), model_beat (2, 1.5), model_beat (3, 2.0), model_beat (4, 2.5) };
    std::vector<Bar> bars { bar_on (1, 1), bar_on (2, 1), bar_on (3, 3), bar_on (4, 4) };
    const std::vector<Bar> old_bars { bar_on (7, 4), bar_on (8, 9) };
    carry_ids (old_beats, beats, bars, old_bars, 10, 11, {}, {});
    EXPECT_EQ (bars[0].id, 7);
    // startBeatId must be renamed together with the beats, or the bar would point at an id that no
    // longer belongs to its beat.
    EXPECT_EQ (bars[0].startBeatId, 4);
    EXPECT_EQ (bars[1].id, 11) << "the second bar on a carried beat gets a fresh id";
    EXPECT_EQ (bars[2].id, 8);
    EXPECT_EQ (bars[2].startBeatId, 9);
    EXPECT_EQ (bars[3].id, 12);
    EXPECT_EQ (bars[3].startBeatId, 10);

    // No beat has id 99, so the bar's start cannot be renamed and the call throws.
    std::vector<Bar> stray { bar_on (1, 99) };
    auto again = beats;
    EXPECT_THROW (carry_ids (old_beats, again, stray, {}, 10, 11, {}, {}), std::logic_error);
}

TEST (CarryIds, NeverRepeatAnIdWhenTheCounterLagsBehind)
{
    // The counter passed in is 5 although id 30 is in use. Counting from 5 could run into an old
    // id later, so the fresh beat gets 31, one above the highest old id.
    const std::vector<Beat> old_beats { model_beat (4, 1.0), model_beat (30, 2.0) };
    std::vector<Beat> beats { model_beat (1, 1.0), model_beat (2, 1.5), model_beat (3, 2.0) };
    std::vector<Bar> bars;
    carry_ids (old_beats, beats, bars, {}, 5, 1, {}, {});
    EXPECT_EQ (beats[0].id, 4);
    EXPECT_EQ (beats[1].id, 31);
    EXPECT_EQ (beats[2].id, 30);
}

TEST (CarryIds, AnchorTimesAndPinTimes)
{
    // The TempoRange is left out although it has a time, the PinBeat whose time is not set here
    // gives 0.0, and the result is sorted: 3.0 went in first but comes out last.
    auto c = decode_test::user_constraint ("PinBeat", 1);
    c.t = 3.0;
    auto unset = decode_test::user_constraint ("PinBeat", 2);
    auto range = decode_test::user_constraint ("TempoRange", 3);
    range.t = 1.0;
    EXPECT_EQ (pin_times ({ c, range, unset }), (std::vector<double> { 0.0, 3.0 }));

    auto beat = model_beat (1, 3.0004);
    beat.tModel = 2.99;
    struct Case
    {
        const char* name;
        Beat beat;
        std::vector<double> pins;
        double anchor;
    };
    auto locked = beat;
    locked.locked = true;
    auto no_model = beat;
    no_model.tModel.reset();
    // The played time 3.0004 is 0.4 ms from a pin at 3.0 and so becomes the anchor. From 2.9994 it
    // is 1 ms away, and the model time 2.99 is used instead. A locked beat, or one without a model
    // time, anchors at its played time with no pin at all.
    const Case cases[] = {
        { "pinned within 0.5 ms", beat, { 3.0 }, 3.0004 },
        { "pin too far", beat, { 2.9994 }, 2.99 },
        { "no pins", beat, {}, 2.99 },
        { "locked", locked, {}, 3.0004 },
        { "without a model time", no_model, {}, 3.0004 },
    };
    for (const auto& k : cases)
        EXPECT_EQ (anchor_time (k.beat, k.pins), k.anchor) << k.name;
}

//==============================================================================
TEST (Redecode, HonoursAPinAndKeepsTheIdsOfWhatDidNotMove)
{
    const auto map = song_map();
    ASSERT_EQ (problems_of (map), "");
    // A copy by value, so that the later comparison would notice if the re-decode wrote into the
    // beats of the old map.
    const auto old_beats = *map.beats;
    const auto& target = old_beats[30];
    // 20 ms is far beyond the 0.5 ms tolerance, so the pinned beat cannot keep its old id.
    const double pin_at = target.t + 0.02;

    auto pin = decode_test::user_constraint ("PinBeat", map.nextIds.constraints);
    pin.t = pin_at;
    auto constraints = map.constraints;
    constraints.push_back (pin);
    std::vector<std::string> warnings;
    const auto edited = redecode_with_constraints (map, constraints, &warnings);

    EXPECT_EQ (problems_of (edited), "");
    EXPECT_TRUE (warnings.empty());
    EXPECT_EQ (edited.constraints.size(), constraints.size()) << "a re-decode adds no engine constraint";
    ASSERT_EQ (map.beats->size(), old_beats.size());
    for (std::size_t i = 0; i < old_beats.size(); ++i)
        EXPECT_TRUE ((*map.beats)[i].id == old_beats[i].id && (*map.beats)[i].t == old_beats[i].t)
            << "the old map is not changed";

    // The pin holds a user beat at its time, under a fresh id.
    const Beat* held = nullptr;
    // The pointer leads into edited.beats, which lets the loop further down recognise the pinned
    // beat by its address.
    for (const auto& b : *edited.beats)
        if (std::abs (b.t - pin_at) <= 0.0005)
            held = &b;
    ASSERT_NE (held, nullptr);
    EXPECT_EQ (held->src, "user");
    EXPECT_TRUE (held->locked);
    EXPECT_GE (held->id, map.nextIds.beats);
    // The counter must end above the id just given out, or the next edit would use that id again.
    EXPECT_GT (edited.nextIds.beats, held->id);

    // Every other beat that stayed within 0.5 ms keeps its id.
    std::map<std::int64_t, double> old_time;
    for (const auto& b : old_beats)
        old_time[b.id] = b.tModel.value_or (b.t);
    std::size_t kept = 0;
    for (const auto& b : *edited.beats)
    {
        if (&b == held)
            continue;
        // The model time comes first here, as in anchor_time for a beat that is neither pinned nor
        // locked.
        const double anchor = b.tModel.value_or (b.t);
        bool matched = false;
        for (const auto& o : old_beats)
            if (std::abs (o.tModel.value_or (o.t) - anchor) <= 0.0005)
            {
                EXPECT_EQ (b.id, o.id) << "beat at " << b.t;
                matched = true;
            }
        kept += matched ? 1 : 0;
    }
    // The pinned beat is not counted in kept, so with an unchanged number of beats two others may
    // move as well.
    EXPECT_GE (kept, old_beats.size() - 3);

    // Cues and sections follow the new bars.
    ASSERT_EQ (edited.cues.size(), 2u);
    EXPECT_FALSE (edited.cues[0].pos.has_value()) << "a cue before the first beat";
    ASSERT_TRUE (edited.cues[1].pos.has_value());
    // A cue belongs to the bar it falls in, whereas a section belongs to the bar whose start is
    // nearest, hence the two different helpers.
    EXPECT_EQ (edited.cues[1].pos->barId, bar_holding (edited, 11.3));
    ASSERT_EQ (edited.sections.size(), 1u);
    EXPECT_EQ (edited.sections[0].barId, bar_nearest (edited, 32.49));
    EXPECT_TRUE (edited.sections[0].onGrid);
    EXPECT_EQ (edited.tempo->mode, "follow");
    EXPECT_NE (edited.tempo, map.tempo);
}

TEST (Redecode, UnderItsOwnConstraintsKeepsEveryId)
{
    const auto map = song_map();
    const auto again = redecode_with_constraints (map, map.constraints);
    ASSERT_EQ (again.beats->size(), map.beats->size());
    for (std::size_t i = 0; i < map.beats->size(); ++i)
        EXPECT_EQ ((*again.beats)[i].id, (*map.beats)[i].id) << "beat " << i;
    ASSERT_EQ (again.bars->size(), map.bars->size());
    for (std::size_t i = 0; i < map.bars->size(); ++i)
        EXPECT_EQ ((*again.bars)[i].id, (*map.bars)[i].id) << "bar " << i;
    // An unchanged counter shows that no fresh beat id was used up.
    EXPECT_EQ (again.nextIds.beats, map.nextIds.beats);
    // This compares pointers, so an equal copy of the evidence would not pass.
    EXPECT_EQ (again.evidence, map.evidence) << "the evidence is taken over as it is";
}

// A bar may hold a single beat: the document and the checks accept it, so a map that asks for
// it must decode again.
TEST (Redecode, MakesBarsOfOneBeatInsideATempoRangeThatAsksForThem)
{
    const auto map = song_map();
    auto range = decode_test::user_constraint ("TempoRange", map.nextIds.constraints);
    range.t0 = 40.0;
    range.t1 = 50.0;
    // Periods of 0.4 to 0.6 s surround the song's 0.5 s beat, so the range changes the meter and
    // not the tempo.
    range.pMin = 0.4;
    range.pMax = 0.6;
    range.meters = std::vector<std::int64_t> { 1 };
    auto constraints = map.constraints;
    constraints.push_back (range);
    const auto edited = redecode_with_constraints (map, constraints);
    EXPECT_EQ (problems_of (edited), "");

    std::map<std::int64_t, double> times;
    for (const auto& b : *edited.beats)
        times[b.id] = b.t;
    std::size_t inside = 0;
    for (const auto& bar : *edited.bars)
    {
        const double t = times.at (bar.startBeatId);
        // Bars that start outside the range are under no demand for one beat and are not judged.
        if (t < *range.t0 || t > *range.t1)
            continue;
        EXPECT_EQ (bar.beatCount, 1) << "bar at " << t;
        EXPECT_EQ (bar.num, 1) << "bar at " << t;
        ++inside;
    }
    // A bar starting just before the range may run into it; the rest of the range's 20 beats
    // start bars of their own.
    EXPECT_GE (inside, 10u);
}

TEST (Redecode, TakesAMapWhoseMainMeterIsOneBeat)
{
    auto map = song_map();
    // The evidence is shared through a pointer, so it is copied before being changed and the copy
    // is put in its place.
    auto evidence = std::make_shared<Evidence> (*map.evidence);
    evidence->dominantMeter = 1;
    evidence->meterSet = { 1, 2, 3, 4, 5, 6, 7 };
    map.evidence = evidence;
    // The checks accept the map before decoding, so a problem reported afterwards comes from the
    // re-decode.
    ASSERT_EQ (problems_of (map), "");
    const auto again = redecode_with_constraints (map, map.constraints);
    EXPECT_EQ (problems_of (again), "");
    EXPECT_EQ (again.evidence->dominantMeter, 1);
    EXPECT_FALSE (again.bars->empty());
}

TEST (Redecode, RefusesAMapWithoutTheBarDecoder)
{
    auto map = song_map();
    auto engine = std::make_shared<Engine> (*map.engine);
    engine->params = DecoderParams::builtin ("stage-a-2").to_json();
    engine->params.set ("decoder", "stage-a");
    map.engine = engine;
    const std::string message
        = "This beat map was made by an older analysis without the bar decoder; Re-analyse the song first.";
    // The message has to be compared as well, so the exception is caught by hand; ADD_FAILURE
    // covers the case where nothing is thrown.
    try
    {
        (void) redecode_with_constraints (map, map.constraints);
        ADD_FAILURE() << "no refusal";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_EQ (e.what(), message);
    }
    // A default map is refused with the same exception type as one from the older analysis.
    EXPECT_THROW ((void) full_params_of_map (BeatMap {}), std::invalid_argument);
    EXPECT_EQ (full_params_of_map (song_map()).paramsId, "stage-ab-4");
}

TEST (ApplyDecode, ClearsPositionsWhenThereAreNoBars)
{
    auto map = song_map();
    // Both fields are given values first, so that finding them cleared proves that apply_decode
    // reset them.
    map.sections[0].barId = 3;
    map.sections[0].onGrid = true;
    FullDecode nothing;
    const auto empty = apply_decode (map, nothing);
    EXPECT_TRUE (empty.beats->empty());
    EXPECT_TRUE (empty.tempo->segments.empty());
    // The second cue is the one to look at, since the first had no position even before.
    EXPECT_FALSE (empty.cues[1].pos.has_value());
    EXPECT_FALSE (empty.sections[0].barId.has_value());
    EXPECT_FALSE (empty.sections[0].onGrid);
    EXPECT_EQ (empty.nextIds.beats, map.nextIds.beats) << "next ids are never lowered";
}

} // namespace
} // namespace velmora
