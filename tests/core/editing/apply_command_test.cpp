// Applying commands to a snapshot: what each kind adds, changes or removes, its refusals, and
// that the snapshot and the parts a marker command does not touch stay as they were.

#include "core/checks/map_checks.h"
#include "core/editing/apply_command.h"
#include "core/editing/marker_selections.h"
#include "tests/core/editing/edit_test_maps.h"
#include "tempo_map.h"
#include "tests/core/decoder/decode_test_song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

using namespace velmora;

namespace
{

using Ids = std::vector<std::int64_t>;

// Builds small beat maps and commands, passes them to apply_command and compares the outcome: the
// resulting map, the refusal sentence and the ids listed as changed or removed. Tables carry most
// of the cases, and a command that cannot be carried out is expected to come back as an outcome
// with a sentence, not as an exception. Rows share one base song that must stay unchanged, so a
// first new marker gets id 4 in row after row. The last test leaves commands aside and checks how
// markers are selected by section, lane and source.
const Cue& cue_of (const BeatMap& map, std::int64_t id)
{
    // Searches by id, not by index, because a command may reorder the cues. The reference returned
    // points into the map, so the map has to outlive it.
    for (const auto& cue : map.cues)
        if (cue.id == id)
            return cue;
    // A missing id throws, which ends the running test as failed.
    throw std::runtime_error ("no marker " + std::to_string (id));
}

// An id of 0 leaves the choice to the command, which takes the next free one: on the base song
// that is 4. Colour and note keep their defaults.
AddMarker add_marker (double t, std::string name = {}, std::int64_t id = 0)
{
    AddMarker c;
    c.t = t;
    c.name = std::move (name);
    c.id = id;
    return c;
}

AddSection add_section (double t, std::string name = {})
{
    AddSection c;
    c.t = t;
    c.name = std::move (name);
    return c;
}

// The ids need not be in time order, since numbering follows the markers' times. The pattern can
// hold {n} for the number, {section} for the section's name and {name} for the marker's present
// name.
RenameMarkers rename_markers (Ids ids, std::string pattern, std::int64_t first = 1)
{
    RenameMarkers c;
    c.ids = std::move (ids);
    c.pattern = std::move (pattern);
    c.first = first;
    return c;
}

AddMarkersFromBars every_bars (std::int64_t every, std::int64_t first_id = 0)
{
    AddMarkersFromBars c;
    c.every = every;
    c.form.firstId = first_id;
    return c;
}

// Each row runs against a map that no row may alter, so rows can be added or reordered without
// shifting the ids of others. Some rows come in pairs that bracket a limit: a section 0.005 s from
// the start of another is refused, one 0.02 s away is accepted.
TEST (ApplyCommand, EachKindAppliesWithItsIdsOrRefusesWithItsSentence)
{
    const BeatMap song = edit_test::song();
    ASSERT_TRUE (check_markers (song).empty());
    const BeatMap detected = edit_test::detected_song();
    BeatMap reserved = song;
    // With the counter at 20, ids 4 to 19 count as given out although no marker holds them. That
    // is why the row asking for 12 is refused as used before, not as taken now.
    reserved.nextIds.cues = 20;
    const std::string outside = ", outside the song (0 to 23.000 s).";
    // Beats every half second from 0.5 to 8 s of a 10 s song, with sections at 0.5 and 4.5 s.
    BeatMap late = velmora::test::build_map (std::vector<velmora::test::BarSpec> (4), 0.5, 0.5, 10.0);
    // The sections start on the beats at 0.5 and 4.5 s, and the last beat is at 8.0 s. A start at
    // 4.0 s still holds one beat before Chorus and is accepted, while 4.25 s lies after that beat
    // and 8.5 s after the last one, so both are refused.
    late.sections = { marker_test::section (1, 0.5, "Verse", "#009E73"), marker_test::section (2, 4.5, "Chorus") };
    late.nextIds.sections = 3;
    refresh_positions (late);
    const std::string onABeat = " Put the playhead on a beat first.";

    AddMarkersFromMatches matches;
    matches.queryT0 = 0.0;
    matches.queryT1 = 1.0;
    matches.copyQueryMarkers = false;
    matches.matches = { { 15.0, 0.9 } };
    const RenameMarkers renumber = rename_markers ({ 3, 1 }, "{n} {section}", 5);
    // A firstId of 0 takes the next free section ids, 3 and 4, so the ids 1 and 2 of the sections
    // being replaced are not used again.
    const DetectSections detect { edit_test::two_part_structure(), 0 };

    struct Case
    {
        const char* name;
        const BeatMap* map;
        Command command;
        std::string refusal; // empty: applied
        // The order of the ids is compared too. Recolouring { 2, 1 } and deleting { 3, 1 } report
        // them in the order given, while renaming { 3, 1 } reports them in time order.
        Ids changed_markers = {};
        Ids changed_sections = {};
        Ids removed_markers = {};
        Ids removed_sections = {};
    } const cases[] = {
        { "add marker", &song, add_marker (3.0, "New"), "", { 4 } },
        { "add marker outside", &song, add_marker (30.0), "The marker would be at 30.000 s" + outside },
        { "add marker at a used id", &song, add_marker (3.0, "", 2), "There is already a marker with id 2." },
        { "move marker", &song, MoveMarker { 3, 12.5 }, "", { 3 } },
        { "move a missing marker", &song, MoveMarker { 9, 1.0 }, "There is no marker with id 9." },
        { "move markers", &song, MoveMarkers { { 1, 2, 3 }, 1.0 }, "", { 1, 2, 3 } },
        { "move markers, the third leaves the song", &song, MoveMarkers { { 1, 2, 3 }, 12.0 },
          "Marker 3 ('Drop') would be at 24.000 s" + outside },
        { "move an unnamed marker out", &song, MoveMarkers { { 2 }, 20.0 }, "Marker 2 would be at 25.000 s" + outside },
        { "move markers by no number", &song, MoveMarkers { { 1 }, std::numeric_limits<double>::quiet_NaN() },
          "The markers need an amount to move by, and what was given is not a number." },
        { "rename marker", &song, RenameMarker { 1, "Start" }, "", { 1 } },
        { "recolour markers", &song, RecolourMarkers { { 2, 1 }, "#abcdef" }, "", { 2, 1 } },
        { "recolour with no colour", &song, RecolourMarkers { { 1 }, "red" },
          "'red' is not a colour. A colour is written #RRGGBB, for example #E69F00." },
        { "note", &song, SetMarkerNote { 2, "hi" }, "", { 2 } },
        { "delete markers", &song, DeleteMarkers { { 3, 1 } }, "", {}, {}, { 3, 1 } },
        { "delete one missing", &song, DeleteMarkers { { 3, 9 } }, "There is no marker with id 9." },
        { "add section", &song, add_section (5.0, "Bridge"), "", {}, { 3 } },
        { "add section 0.005 s off a start", &song, add_section (9.005),
          "A section ('Chorus') already starts at 9.000 s. Two sections cannot start at the same place." },
        { "add section 0.02 s off a start", &song, add_section (9.02), "", {}, { 3 } },
        { "add section at the end", &song, add_section (22.995),
          "A section cannot start at the end of the song (23.000 s): it would have no length. Put the playhead before "
          "the end first." },
        { "add section before the first beat", &late, add_section (0.0),
          "A section cannot start at 0.000 s, before the song's first beat (0.500 s): it would hold no beat." + onABeat },
        { "add section just after the first beat", &late, add_section (0.52), "", {}, { 3 } },
        { "add section holding no beat before the next", &late, add_section (4.25),
          "A section cannot start at 4.250 s: no beat lies between there and the next section ('Chorus', at 4.500 s), so it "
          "would hold none." + onABeat },
        { "add section on the beat before the next", &late, add_section (4.0), "", {}, { 3 } },
        { "add section after the last beat", &late, add_section (8.5),
          "A section cannot start at 8.500 s: no beat lies between there and the end of the song (10.000 s), so it would "
          "hold none." + onABeat },
        { "move section past the one before", &song, MoveSection { 2, 1.005 },
          "The start of 'Chorus' cannot be moved to 1.005 s: the section before it ('Verse') starts at 1.000 s. Move or "
          "delete that one first." },
        { "move section onto the one after", &song, MoveSection { 1, 8.995 },
          "The start of 'Verse' cannot be moved to 8.995 s: the section after it ('Chorus') starts at 9.000 s. Move or "
          "delete that one first." },
        { "move the first section to 0", &song, MoveSection { 1, 0.0 }, "", {}, { 1 } },
        { "rename section", &song, RenameSection { 2, "Hook" }, "", {}, { 2 } },
        { "recolour section", &song, RecolourSection { 1, std::nullopt }, "", {}, { 1 } },
        { "delete section", &song, DeleteSection { 1 }, "", {}, {}, {}, { 1 } },
        { "delete a missing section", &song, DeleteSection { 7 }, "There is no section with id 7." },
        { "rename markers", &song, renumber, "", { 1, 3 } },
        { "rename markers, one missing", &song, rename_markers ({ 1, 8 }, "x"),
          "There is no marker with id 8." },
        { "markers from hits, the kick has one near", &song, AddMarkersFromHits {}, "", { 4 } },
        { "markers from bars", &song, every_bars (4), "", { 4, 5, 6 } },
        { "markers from bars from id 40", &song, every_bars (4, 40), "", { 40, 41, 42 } },
        { "markers from bars at an id given before", &reserved, every_bars (4, 12),
          "The id 12 was given to a marker of this song before (the next free one is 20). An id is never used twice." },
        { "markers from sections", &song, AddMarkersFromSections {}, "", { 4, 5 } },
        { "markers at matches", &song, matches, "", { 4 } },
        { "detect sections over the user's", &song, detect,
          "Detect sections replaces only the sections Velmora detected, and this song has sections of yours (made, moved, "
          "renamed or recoloured by you), which it never changes. Delete your sections first to have them detected anew." },
        { "detect sections", &detected, detect, "", {}, { 3, 4 }, {}, { 1, 2 } },
        { "detect sections with nothing detected", &detected, DetectSections {},
          "There is nothing detected to make sections from." },
        { "suggest cues", &song, SuggestCues {}, "", { 4, 5, 6 }, {}, { 3 } },
        { "double the tempo of an old map", &song, DoubleTempo { 2.0, 6.0 },
          "This beat map was made by an older analysis without the bar decoder; Re-analyse the song first." },
        { "halve the tempo of an old map", &song, HalveTempo { 2.0, 6.0, 2.0 },
          "This beat map was made by an older analysis without the bar decoder; Re-analyse the song first." },
    };
    for (const auto& c : cases)
    {
        // The whole map is written out before the call, so a change made through a part it shares
        // with the result would show too, not only one to its own fields.
        const std::string before = c.map->to_json().dump();
        const CommandOutcome outcome = apply_command (*c.map, c.command);
        EXPECT_EQ (outcome.applied, c.refusal.empty()) << c.name;
        EXPECT_EQ (outcome.refusal, c.refusal) << c.name;
        EXPECT_EQ (outcome.changedMarkers, c.changed_markers) << c.name;
        EXPECT_EQ (outcome.changedSections, c.changed_sections) << c.name;
        EXPECT_EQ (outcome.removedMarkers, c.removed_markers) << c.name;
        EXPECT_EQ (outcome.removedSections, c.removed_sections) << c.name;
        EXPECT_EQ (c.map->to_json().dump(), before) << c.name << ": the snapshot changed";
        // An applied result must pass the same rule check as the base song. A refusal is all or
        // nothing: moving three markers by 12 s would leave the first two inside the song, at 14
        // and 17 s, yet the third leaves it and no map comes back.
        if (outcome.applied)
            EXPECT_TRUE (check_markers (outcome.map).empty()) << c.name;
        else
            EXPECT_TRUE (outcome.map.cues.empty() && outcome.map.sections.empty()) << c.name << ": a refusal has no map";
    }
}

TEST (ApplyCommand, ResultsAreOrderedPositionedAndNamed)
{
    const BeatMap song = edit_test::song();

    // Marker 1 goes from 2.0 to 10.5 s, which passes marker 2 at 5.0 s but not marker 3 at 12.0 s,
    // so it ends up at index 1.
    const auto moved = apply_command (song, MoveMarkers { { 1 }, 8.5 });
    ASSERT_TRUE (moved.applied);
    EXPECT_EQ (moved.map.cues[1].id, 1) << "markers are sorted by time";
    ASSERT_TRUE (moved.map.cues[1].pos.has_value());
    EXPECT_EQ (moved.map.cues[1].pos->barId, 6) << "10.5 s lies in the sixth bar, the fifth of 4/4 from 1 s";
    ASSERT_TRUE (moved.map.cues[0].pos.has_value());
    // Index 0 of the result and index 1 of the source are the same marker, id 2, because the moved
    // one passed it.
    EXPECT_EQ (moved.map.cues[0].pos->barId, song.cues[1].pos->barId) << "an untouched marker keeps its position";

    const auto renamed = apply_command (song, rename_markers ({ 3, 1 }, "{n} {section}", 5));
    ASSERT_TRUE (renamed.applied);
    // Numbering starts at 5: marker 1 at 2 s lies in Verse (1 to 9 s) and gets 5, marker 3 at 12 s
    // lies in Chorus and gets 6, although the ids were passed as 3, 1.
    EXPECT_EQ (cue_of (renamed.map, 1).name, "5 Verse") << "numbered in time order";
    EXPECT_EQ (cue_of (renamed.map, 3).name, "6 Chorus");

    const auto bars = apply_command (song, every_bars (4));
    ASSERT_TRUE (bars.applied);
    EXPECT_EQ (cue_of (bars.map, 4).name, "Bar 2");
    EXPECT_EQ (cue_of (bars.map, 4).src, "bars");
    EXPECT_EQ (bars.map.nextIds.cues, 7);

    const auto hits = apply_command (song, AddMarkersFromHits {});
    EXPECT_EQ (hits.skippedNear, 1) << "the kick at 2 s has Intro on it";

    const auto suggested = apply_command (song, SuggestCues {});
    ASSERT_TRUE (suggested.applied);
    // The second run starts from the first one's result. It arrives at the same cues and is
    // refused, instead of swapping markers 4, 5 and 6 for equal ones with new ids.
    const auto again = apply_command (suggested.map, SuggestCues {});
    EXPECT_EQ (again.refusal, "The suggestions in the range chosen are up to date (they are the markers it would suggest "
                              "again), so no marker was added.");

    const auto detected = apply_command (edit_test::detected_song(), DetectSections { edit_test::two_part_structure(), 0 });
    ASSERT_TRUE (detected.applied) << detected.refusal;
    ASSERT_EQ (detected.map.sections.size(), 2u);
    EXPECT_EQ (detected.map.sections[1].name, "Outro");
    // The source tells detected sections from the user's, and the user's are what makes the same
    // command refuse in the table above.
    EXPECT_EQ (detected.map.sections[1].src, "engine");
    EXPECT_EQ (detected.map.structure->sections.size(), 2u);

    // The vocals' per-section list follows the structure just detected.
    BeatMap sung = edit_test::detected_song();
    velmora::Vocals vocals;
    vocals.version = 1;
    vocals.rules = "vocals-1";
    vocals.model = "fireredvad_aed_fbank.onnx";
    vocals.modelSha256 = std::string (64, 'a');
    vocals.modelId = "aaaaaaaa";
    // The one passage, 16 to 18 s, lies wholly in the second detected section, which starts at 15
    // s. So the first part must have nothing sung and the second more than nothing.
    vocals.passages = { { 16.0, 18.0, {} } };
    sung.vocals = std::make_shared<const velmora::Vocals> (vocals);
    const auto with_parts = apply_command (sung, DetectSections { edit_test::two_part_structure(), 0 });
    ASSERT_TRUE (with_parts.applied) << with_parts.refusal;
    ASSERT_EQ (with_parts.map.vocals->parts.size(), 2u);
    EXPECT_EQ (with_parts.map.vocals->parts[0].t, 0.5);
    EXPECT_EQ (with_parts.map.vocals->parts[0].sung, 0.0);
    EXPECT_EQ (with_parts.map.vocals->parts[1].t, 15.0);
    EXPECT_GT (with_parts.map.vocals->parts[1].sung, 0.0);
}

// Marker 3 begins as a suggestion. A command that leaves its values equal must leave it one, while
// a real change makes it the user's. The difference matters later: SuggestCues removes the earlier
// suggestion, as the first table shows with marker 3, but leaves the user's markers 1 and 2.
TEST (ApplyCommand, OnlyARealChangeTakesASuggestedMarkerOver)
{
    const BeatMap song = edit_test::song();
    struct Case
    {
        const char* name;
        Command command;
        bool taken_over;
    } const cases[] = {
        { "moved to its own time", MoveMarker { 3, 12.0 }, false },
        { "moved", MoveMarker { 3, 12.25 }, true },
        { "moved by 0", MoveMarkers { { 3 }, 0.0 }, false },
        { "given its own name", rename_markers ({ 3 }, "{name}"), false },
        { "renamed", RenameMarker { 3, "Big" }, true },
        { "coloured", RecolourMarkers { { 3 }, "#E69F00" }, true },
        { "given no colour while it has none", RecolourMarkers { { 3 }, std::nullopt }, false },
        { "given its own empty note", SetMarkerNote { 3, "" }, false },
    };
    for (const auto& c : cases)
    {
        const auto outcome = apply_command (song, c.command);
        // A command that changes nothing still counts as applied, so only the source and the
        // suggestion data tell the two kinds of row apart.
        ASSERT_TRUE (outcome.applied) << c.name << ": " << outcome.refusal;
        const Cue& drop = cue_of (outcome.map, 3);
        EXPECT_EQ (drop.src, c.taken_over ? "user" : "suggested") << c.name;
        EXPECT_EQ (drop.suggestion.has_value(), ! c.taken_over) << c.name;
    }

    BeatMap coloured = song;
    coloured.cues[2].colour = "#E69F00";
    const auto same = apply_command (coloured, RecolourMarkers { { 3 }, "#e69f00" });
    ASSERT_TRUE (same.applied);
    EXPECT_EQ (cue_of (same.map, 3).src, "suggested") << "the same colour in lower case is no change";
    EXPECT_EQ (cue_of (same.map, 3).colour, "#E69F00");
}

TEST (ApplyCommand, AMarkerCommandSharesTheSnapshotsPartsAndATempoCommandReplacesThem)
{
    const BeatMap song = edit_test::song();
    const auto outcome = apply_command (song, MoveMarkers { { 1, 2 }, 0.5 });
    ASSERT_TRUE (outcome.applied);
    // Equality of shared pointers compares addresses, so for parts such as bars and vocals a copy
    // with the same contents would fail here.
    EXPECT_EQ (outcome.map.engine, song.engine);
    EXPECT_EQ (outcome.map.evidence, song.evidence);
    EXPECT_EQ (outcome.map.beats, song.beats);
    EXPECT_EQ (outcome.map.bars, song.bars);
    EXPECT_EQ (outcome.map.tempo, song.tempo);
    EXPECT_EQ (outcome.map.lanes, song.lanes);
    EXPECT_EQ (outcome.map.structure, song.structure);
    EXPECT_EQ (outcome.map.vocals, song.vocals);

    // The base song cannot serve here, since the first table shows it refused as made without the
    // bar decoder. This map is built by decoding its evidence.
    const BeatMap decoded = decode_test::decoded_map (decode_test::half_tempo_song().evidence(), 60.0);
    const auto doubled = apply_command (decoded, DoubleTempo { 20.0, 30.0 });
    ASSERT_TRUE (doubled.applied) << doubled.refusal;
    EXPECT_NE (doubled.map.beats, decoded.beats);
    EXPECT_TRUE (std::any_of (doubled.map.constraints.begin(), doubled.map.constraints.end(), [] (const Constraint& c) {
        return c.kind == "TempoRange" && c.origin == "user";
    })) << "the user's tempo range";
    EXPECT_TRUE (doubled.changedMarkers.empty());

    // A failure the tempo change throws, here evidence the decoder cannot read, is a refusal too.
    const auto failed = apply_command (velmora::testing::even_map (40, 1.0, 0.5), DoubleTempo { 3.0, 9.0 });
    // Searching with rfind from position 0 can match only at the start, so this tests the prefix
    // and leaves the exception's own wording open.
    EXPECT_EQ (failed.refusal.rfind ("The command could not be carried out: ", 0), 0u) << failed.refusal;
}

TEST (ApplyCommand, BrokenRulesAndFailuresBecomeRefusals)
{
    BeatMap broken_rule = edit_test::song();
    broken_rule.cues[0].src = "hits"; // a hit marker without a lane or salience
    // The rename touches marker 2 while the rule is broken by marker 1: the whole resulting map is
    // checked, not only the markers named in the command.
    const auto refused = apply_command (broken_rule, RenameMarker { 2, "x" });
    EXPECT_FALSE (refused.applied);
    EXPECT_EQ (refused.refusal.rfind ("The change would break a rule of the beat map and was not made. M1: ", 0), 0u)
        << refused.refusal;

    // Bars that do not fit their beats fail in the rule check's grid, after the applier.
    BeatMap unfit = edit_test::song();
    // The shared list is const, so a copy is changed and put in its place.
    auto bars = *unfit.bars;
    bars.back().startBeatId = 999;
    unfit.bars = std::make_shared<const std::vector<Bar>> (bars);
    const auto failed = apply_command (unfit, DeleteMarkers { { 1 } });
    EXPECT_FALSE (failed.applied);
    EXPECT_EQ (failed.refusal.rfind ("The command could not be carried out: ", 0), 0u) << failed.refusal;
    EXPECT_GT (failed.refusal.size(), std::string ("The command could not be carried out: ").size());
}

// The largest id can never be handed out, because the counter has to stand above every id in use
// and could go no higher. The rows reach this limit through an id asked for, an id already held
// and the counter itself.
TEST (ApplyCommand, IdsThatWouldPassTheLargestAreRefused)
{
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    BeatMap song = edit_test::song();
    BeatMap holding_largest = song;
    holding_largest.cues[0].id = largest;
    const BeatMap engine_sections = edit_test::detected_song();
    BeatMap detected = engine_sections;
    // This id blocks DetectSections as well, even though that command would replace the very
    // section holding it.
    detected.sections[1].id = largest;
    // A valid map may have given out every id but the largest, which none can take.
    BeatMap used_up = song;
    used_up.nextIds.cues = largest;
    used_up.nextIds.sections = largest;

    // Every row is a refusal. Three bar markers from the largest less 1 would pass it with the
    // third. From the largest less 2 they would end exactly on it, which is refused too, since no
    // new marker may take that id.
    struct Case
    {
        const char* name;
        const BeatMap* map;
        Command command;
        std::string refusal;
    } const cases[] = {
        { "renaming two from the largest number", &song, rename_markers ({ 1, 2 }, "{n}", largest),
          "Numbering 2 markers from 9223372036854775807 would pass the largest number there is (9223372036854775807)." },
        { "three bar markers from one below the largest", &song, every_bars (4, largest - 1),
          "The 3 new markers would need ids past the largest there is (9223372036854775807)." },
        { "bar markers over a marker with the largest id", &holding_largest, every_bars (4),
          "No new marker id is free: a marker of this song has the largest id there is (9223372036854775807)." },
        { "a marker over a marker with the largest id", &holding_largest, add_marker (1.0),
          "No new marker id is free: a marker of this song has the largest id there is (9223372036854775807)." },
        { "a marker when the next id is the largest", &used_up, add_marker (1.0),
          "No new marker id is free: this song has given out every marker id below the largest there is "
          "(9223372036854775807)." },
        { "a section when the next id is the largest", &used_up, add_section (5.0),
          "No new section id is free: this song has given out every section id below the largest there is "
          "(9223372036854775807)." },
        { "a marker asking for the largest id", &song, add_marker (1.0, "", largest),
          "A marker cannot have the id 9223372036854775807, the largest there is, because the next id must lie "
          "above every id in use." },
        { "three bar markers whose last would take the largest id", &song, every_bars (4, largest - 2),
          "The 3 new markers would need ids past the largest there is (9223372036854775807)." },
        { "a section over a section with the largest id", &detected, add_section (5.0),
          "No new section id is free: a section of this song has the largest id there is (9223372036854775807)." },
        { "detected sections from the largest id", &engine_sections, DetectSections { edit_test::two_part_structure(), largest },
          "The detected sections would need ids past the largest there is (9223372036854775807)." },
        { "detected sections over a section with the largest id", &detected, DetectSections { edit_test::two_part_structure(), 0 },
          "The detected sections would need ids past the largest there is (9223372036854775807)." },
    };
    for (const auto& c : cases)
    {
        const auto outcome = apply_command (*c.map, c.command);
        EXPECT_FALSE (outcome.applied) << c.name;
        EXPECT_EQ (outcome.refusal, c.refusal) << c.name;
    }

    // Numbers in names may reach the largest value, unlike new ids: two markers numbered from
    // 9223372036854775806 end exactly on 9223372036854775807, and starting one higher is refused.
    const auto last_one = apply_command (song, rename_markers ({ 1, 2 }, "{n}", largest - 1));
    ASSERT_TRUE (last_one.applied) << last_one.refusal;
    EXPECT_EQ (cue_of (last_one.map, 2).name, "9223372036854775807");
}

TEST (ApplyCommand, AMadeNameIsQuotedInItsRefusalCutAtAWholeCodePoint)
{
    BeatMap song = edit_test::song();
    // 39 ASCII bytes and then a two-byte letter: a cut at 40 bytes would split it. The name
    // fits, the pattern fits, the name made from it twice over does not.
    song.cues[0].name = std::string (39, 'a') + "\xC3\xA9" + std::string (100, 'b');
    // The name has 140 characters and fits the limit of 200; used twice it makes 280.
    const auto outcome = apply_command (song, rename_markers ({ 1 }, "{name}{name}"));
    // A cut at 40 bytes would leave only the first half of the two-byte letter, which is not valid
    // UTF-8, so the quote stops at the 39 letters before it.
    EXPECT_EQ (outcome.refusal, "The name '" + std::string (39, 'a') + "' is longer than 200 characters.");
}

TEST (MarkerSelections, BySectionLaneAndSource)
{
    BeatMap map = edit_test::song();
    // Appended at the end although 0.5 s is the earliest time, so the list is not in time order.
    // The first section starts at 1 s, which leaves this marker before every section.
    map.cues.push_back (marker_test::cue (4, 0.5, "Count-in"));
    map.cues[1].lane = "kick";
    const BeatMap plain = [&map] {
        BeatMap m = map;
        m.sections.clear();
        return m;
    }();
    EXPECT_EQ (cue_ids_in_section (map, 1), (Ids { 1, 2 }));
    EXPECT_EQ (cue_ids_in_section (map, 2), (Ids { 3 }));
    EXPECT_EQ (cue_ids_in_section (map, std::nullopt), (Ids { 4 })) << "before the first section";
    // Without sections every marker counts as lying before the first one, so all are selected.
    // Marker 4 comes last in spite of its early time.
    EXPECT_EQ (cue_ids_in_section (plain, std::nullopt), (Ids { 1, 2, 3, 4 })) << "a map without sections";
    EXPECT_EQ (cue_ids_in_section (map, 9), (Ids {}));
    EXPECT_EQ (cue_ids_in_lane (map, "kick"), (Ids { 2 }));
    EXPECT_EQ (cue_ids_in_lane (map, "Kick"), (Ids {}));
    EXPECT_EQ (cue_ids_from_source (map, "suggested"), (Ids { 3 }));
    EXPECT_EQ (cue_ids_from_source (map, "user"), (Ids { 1, 2, 4 }));
}

} // namespace
