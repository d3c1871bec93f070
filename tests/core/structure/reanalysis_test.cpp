/*
 * Pins down how a fresh analysis of a song is joined to the map already open, and when two sources
 * count as the same audio. Two builders make an old map, with its own ids, marker, constraint and
 * sections, and a fresh one numbered from 1; the carry-over tests hand both to
 * carry_sections_over. The ids and times asserted follow from the bar counts, beat lengths and
 * counters set in those builders, so a change there shifts the expected numbers further down. The
 * SameAudio test stands apart and works on hashes alone.
 */
#include "core/structure/reanalysis.h"

#include "core/structure/section_merging.h"
#include "core/vocals/vocals_block.h"
#include "tests/core/markers/marker_test_maps.h"
#include "tests/core/structure/detected_structure.h"
#include "tests/support/error_text.h"
#include "tests/support/map_builder.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using velmora::BeatMap;
using velmora::Structure;
using structure_test::structure_of;
using marker_test::cue;

velmora::Constraint constraint (std::int64_t id)
{
    velmora::Constraint c;
    c.id = id;
    c.kind = "PinBeat";
    c.origin = "user";
    c.seq = id;
    c.status = "active";
    c.t = 1.0;
    return c;
}

// The open map: 125 bars of four half-second beats (beat ids up to 500), a marker, two
// untouched detected sections, a constraint, its own document id and project offset.
BeatMap old_map()
{
    BeatMap map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (125), 0.0, 0.5, 250.0);
    map.doc.docId = "old-doc";
    map.doc.revisionId = "old-revision";
    map.source.projectOffsetSec = 12.5;
    map.source.fileSha256 = std::string (64, 'a');
    // The counters sit just above the ids in use: 500 beats give 501, 125 bars give 126, marker 7
    // gives 8 and constraint 2 gives 3. Section ids begin at 5, so the two sections made below get
    // 5 and 6.
    map.nextIds = { 501, 126, 5, 8, 3, {} };
    map.cues = { cue (7, 1.0, "Drop") };
    map.constraints = { constraint (2) };
    map.structure = std::make_shared<const Structure> (structure_of ({ { 0.0, "Intro" }, { 100.0, "Verse" } }));
    map.sections = velmora::sections_from_structure (map, *map.structure, 0);
    // Lifts the counters over the ids just handed to the sections, which makes 7 the next free
    // section id.
    map.raise_next_ids();
    return map;
}

// The re-analysis: the same song found a little faster, numbered from 1, with its own detection.
BeatMap fresh_map()
{
    // 130 bars of four 0.48 s beats make 520 beats, 1.92 s a bar and 249.6 s in all, while the
    // song length stays 250 s.
    BeatMap map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (130), 0.0, 0.48, 250.0);
    map.doc.docId = "new-doc";
    map.doc.revisionId = "new-revision";
    map.nextIds = { 521, 131, 1, 1, 2, {} };
    map.constraints = { constraint (1) };
    map.structure = std::make_shared<const Structure> (structure_of ({ { 0.0, "Intro" }, { 96.0, "Chorus" } }));
    map.sections = velmora::sections_from_structure (map, *map.structure, 0);
    return map;
}

TEST (CarrySectionsOver, TheNewAnalysisIdsMoveAboveTheOldOnes)
{
    const BeatMap old = old_map();
    const BeatMap fresh = fresh_map();
    const BeatMap result = velmora::carry_sections_over (old, fresh, false);

    // The old map's next free beat id, 501, becomes the first new one, so each beat id rises by
    // 500: 520 turns into 1020 and the counter into 1021. In the same way bars rise by 125 (130 to
    // 255) and the constraint by 2 (1 to 3).
    EXPECT_EQ (result.beats->front().id, 501);
    EXPECT_EQ (result.beats->back().id, 1020);
    EXPECT_EQ (result.bars->front().id, 126);
    EXPECT_EQ (result.bars->front().startBeatId, 501) << "the bars' first beats move with the beats";
    EXPECT_EQ ((*result.bars)[1].startBeatId, 505);
    EXPECT_EQ (result.constraints.front().id, 3);
    EXPECT_EQ (result.nextIds.beats, 1021);
    EXPECT_EQ (result.nextIds.bars, 256);
    EXPECT_EQ (result.nextIds.constraints, 4);
    EXPECT_EQ (fresh.beats->front().id, 1) << "the re-analysed map's own lists are untouched";

    EXPECT_EQ (result.doc.docId, "old-doc");
    EXPECT_EQ (result.doc.revisionId, "new-revision");
    EXPECT_EQ (result.source.projectOffsetSec, 12.5);
    ASSERT_EQ (result.cues.size(), 1u);
    EXPECT_EQ (result.cues[0].pos->barId, 126) << "the marker is anchored to the new bars";
    // The marker at 1.0 s lies nearest the third new beat, at 2 * 0.48 = 0.96 s.
    EXPECT_EQ (result.cues[0].pos->beat, 3);
}

TEST (CarrySectionsOver, UntouchedSectionsTakeTheNewDetectionAndEditedOnesStay)
{
    const BeatMap old = old_map();
    const BeatMap fresh = fresh_map();

    const BeatMap taken = velmora::carry_sections_over (old, fresh, false);
    ASSERT_EQ (taken.sections.size(), 2u);
    EXPECT_EQ (taken.sections[1].name, "Chorus");
    EXPECT_EQ (taken.sections[0].id, 7) << "above every section id the old map used (5 and 6)";
    EXPECT_EQ (taken.sections[1].id, 8);

    // One renamed section is enough to keep the whole old list, names and ids included; the bar
    // positions are still worked out anew, on the new bars.
    BeatMap edited = old;
    edited.sections[1].name = "Verse 1";
    const BeatMap kept = velmora::carry_sections_over (edited, fresh, false);
    ASSERT_EQ (kept.sections.size(), 2u);
    EXPECT_EQ (kept.sections[1].name, "Verse 1");
    EXPECT_EQ (kept.sections[1].id, edited.sections[1].id);
    // 100 / 1.92 is 52.08, so the bar 52 places after the first is nearest. The start misses it by
    // 0.16 s, hence not on the grid.
    EXPECT_EQ (kept.sections[1].barId, 126 + 52) << "100 s lies nearest the new bar at 99.84 s";
    EXPECT_FALSE (kept.sections[1].onGrid);
}

TEST (CarrySectionsOver, OldVocalsStayWhenTheNewAnalysisBroughtNone)
{
    BeatMap old = old_map();
    velmora::Vocals vocals;
    vocals.version = 1;
    vocals.passages = { { 0.0, 100.0, {} } };
    vocals.parts = { { 0.0, 1.0, {} }, { 100.0, 0.0, {} } };
    old = velmora::with_vocals (old, vocals);

    const BeatMap result = velmora::carry_sections_over (old, fresh_map(), true);
    ASSERT_EQ (result.vocals->parts.size(), 2u);
    EXPECT_EQ (result.vocals->parts[1].t, 96.0) << "the parts follow the new structure";
    // The passage ends at 100 s and so covers 4 s of the part running from 96 s to about 250 s: 4
    // / 154, rounded to 0.026.
    EXPECT_EQ (result.vocals->parts[1].sung, 0.026);
    EXPECT_EQ (velmora::carry_sections_over (old, fresh_map(), false).vocals->version, 0)
        << "vocals that could be read but found nothing are not replaced by the old ones";
}

TEST (CarrySectionsOver, IdsNearTheLimitRefuseRatherThanWrap)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    struct Case
    {
        const char* name;
        void (*change) (BeatMap& old);
        const char* kind;
    };
    // Each change comes after old_map has raised its counters. In the marker and section cases the
    // counter is therefore still low while an id in use is at the limit, so looking at counters
    // alone would miss them. In the beat case 520 new ids do not fit into the roughly 100 left.
    const Case cases[] = {
        { "beats", [] (BeatMap& o) { o.nextIds.beats = largest - 100; }, "beat" },
        { "bars", [] (BeatMap& o) { o.nextIds.bars = largest - 100; }, "bar" },
        { "constraints", [] (BeatMap& o) { o.nextIds.constraints = largest; }, "constraint" },
        { "markers", [] (BeatMap& o) { o.cues[0].id = largest; }, "marker" },
        { "sections", [] (BeatMap& o) { o.sections[1].id = largest; }, "section" },
    };
    for (const Case& c : cases)
    {
        BeatMap old = old_map();
        c.change (old);
        EXPECT_EQ (velmora::test::error_text_of<std::overflow_error> (
                       [&] { (void) velmora::carry_sections_over (old, fresh_map(), false); }),
                   "This beat map has no " + std::string (c.kind) + " ids left, so the new analysis cannot be taken over.")
            << c.name;
    }
}

TEST (SameAudio, EitherMatchingHashSaysYes)
{
    const std::string a (64, 'a');
    const std::string b (64, 'b');
    struct Case
    {
        const char* name;
        std::optional<std::string> file_x, pcm_x, file_y, pcm_y;
        std::optional<bool> same;
    };
    // Only hashes of the same kind are compared. One equal pair gives true even if the other pair
    // differs, a comparable pair without any match gives false, and no comparable pair gives no
    // answer. The fifth row has equal text on both sides, but as a file hash and a samples hash.
    const Case cases[] = {
        { "same file", a, {}, a, {}, true },
        { "same samples, other file", a, b, b, b, true },
        { "other file, no samples hash", a, {}, b, {}, false },
        { "other samples, no file hash on one side", a, a, {}, b, false },
        { "file on one side, samples on the other", a, {}, {}, a, std::nullopt },
        { "no hashes", {}, {}, {}, {}, std::nullopt },
    };
    for (const Case& c : cases)
    {
        velmora::Source x;
        x.fileSha256 = c.file_x;
        x.pcmSha256 = c.pcm_x;
        velmora::Source y;
        y.fileSha256 = c.file_y;
        y.pcmSha256 = c.pcm_y;
        EXPECT_EQ (velmora::same_audio (x, y), c.same) << c.name;
    }
}

} // namespace
