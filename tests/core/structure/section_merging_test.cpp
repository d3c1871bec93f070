/*
 * Fixes the rules by which detected sections enter a map: when they may replace the ones there,
 * which ids they take, which starts are dropped and how a later edit is recognised. The tests
 * share a map of eight 2 s bars, and most turn a short detected structure into sections on it
 * through sections_from_structure, either directly or by way of merge_detected_sections. The edit
 * test relies on that same conversion, because a map counts as unedited while its sections still
 * agree with its stored structure. The last test covers detection run again with no features to
 * work on.
 */
#include "core/structure/section_merging.h"

#include "core/structure/structure_features.h"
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
using velmora::Section;
using velmora::Structure;
using structure_test::structure_of;

// Eight bars of four half-second beats from 0: bars start every 2 s, the song lasts 16 s.
BeatMap eight_bars()
{
    return velmora::test::build_map (std::vector<velmora::test::BarSpec> (8), 0.0, 0.5, 16.0);
}

// src records who made a section, and replacement depends on it, so the tests set it openly for
// each one.
Section section (std::int64_t id, double t, const char* name, const char* src)
{
    Section s = marker_test::section (id, t, name);
    s.src = src;
    return s;
}

// One member of every section, in order.
template <typename T>
std::vector<T> each (const std::vector<Section>& sections, T Section::*member)
{
    std::vector<T> values;
    for (const Section& s : sections)
        values.push_back (s.*member);
    return values;
}

std::vector<std::int64_t> ids_of (const std::vector<Section>& sections)
{
    return each (sections, &Section::id);
}

TEST (SectionMerging, OnlyAMapOfEngineSectionsTakesTheDetectionButEveryMapStoresTheStructure)
{
    const Structure detected = structure_of ({ { 0.0, "Intro" }, { 8.0, "Chorus", "#FF0000" } });
    struct Case
    {
        const char* name;
        std::vector<Section> sections;
        bool replace;
        bool replaced;
    };
    // Replacing needs permission and a list in which each src is exactly "engine". An empty list
    // meets that; an empty src does not and protects the whole list, just as one section of the
    // user's does.
    const Case cases[] = {
        { "all the engine's", { section (1, 0.0, "Verse", "engine") }, true, true },
        { "no sections", {}, true, true },
        { "one of the user's", { section (1, 0.0, "Verse", "engine"), section (2, 4.0, "Bridge", "user") }, true, false },
        { "one with an empty src", { section (1, 0.0, "Verse", "") }, true, false },
        { "replacing not allowed", { section (1, 0.0, "Verse", "engine") }, false, false },
    };
    for (const Case& c : cases)
    {
        BeatMap map = eight_bars();
        map.sections = c.sections;
        const BeatMap merged = velmora::merge_detected_sections (map, detected, c.replace, 0);
        // Checked ahead of the branch, since the structure is stored even where the sections are
        // left alone.
        EXPECT_EQ (merged.structure->sections.size(), 2u) << c.name;
        EXPECT_EQ (merged.structure->version, 1) << c.name;
        if (! c.replaced)
        {
            // The old ids in the old order show that nothing was replaced or added.
            EXPECT_EQ (ids_of (merged.sections), ids_of (c.sections)) << c.name;
            continue;
        }
        ASSERT_EQ (merged.sections.size(), 2u) << c.name;
        EXPECT_EQ (merged.sections[1].name, "Chorus") << c.name;
        EXPECT_EQ (merged.sections[1].colour, "#FF0000") << c.name;
        EXPECT_EQ (merged.sections[1].src, "engine") << c.name;
        // Bars start every 2 s and are numbered from 1, so 8.0 s is exactly the start of bar 5.
        EXPECT_EQ (merged.sections[1].barId, 5) << c.name;
        EXPECT_TRUE (merged.sections[1].onGrid) << c.name;
        EXPECT_GT (merged.nextIds.sections, merged.sections[1].id) << c.name;
    }
}

TEST (SectionMerging, NewSectionsTakeIdsTheSongNeverUsed)
{
    BeatMap map = eight_bars();
    map.nextIds.sections = 7;
    // The highest id comes first, so taking the last section's id instead of the greatest would
    // give 4 and fail.
    map.sections = { section (9, 0.0, "Verse", "engine"), section (3, 4.0, "Verse", "engine") };
    const Structure detected = structure_of ({ { -1.0, "Intro" }, { 0.0, "Intro" }, { 8.0, "Chorus" } });

    // The first id is the greatest of the counter, one above the highest id in use and the last
    // argument: of 7, 10 and 0 it is 10, with 20 given it is 20, and 5 is too low to matter. The
    // section at -1.0 s lies before the song and is skipped.
    EXPECT_EQ (ids_of (velmora::sections_from_structure (map, detected, 0)), (std::vector<std::int64_t> { 10, 11 }))
        << "one above the highest id, the skipped section taking none";
    EXPECT_EQ (ids_of (velmora::sections_from_structure (map, detected, 20)), (std::vector<std::int64_t> { 20, 21 }));
    EXPECT_EQ (ids_of (velmora::sections_from_structure (map, detected, 5)), (std::vector<std::int64_t> { 10, 11 }));
}

TEST (SectionMerging, SectionsTooCloseToTheOneBeforeOrToTheEndAreDropped)
{
    const Structure detected = structure_of ({ { 0.0, "Intro" }, { 0.005, "Verse" }, { 0.01, "Verse" }, { 2.9, "Chorus" },
                                               { 15.99, "Outro" }, { 15.995, "Outro" }, { 17.0, "Outro" } });
    const BeatMap map = eight_bars();
    const auto sections = velmora::sections_from_structure (map, detected, 0);
    // The gap is measured from the last section kept, not the last one seen: 0.005 is too close to
    // 0.0 and goes, then 0.01 stays although it is only 5 ms after the dropped one. At the end
    // 15.99 leaves enough room before 16 s, 15.995 does not, and 17.0 lies past the song.
    EXPECT_EQ (each (sections, &Section::t), (std::vector<double> { 0.0, 0.01, 2.9, 15.99 }));
    ASSERT_EQ (sections.size(), 4u);
    EXPECT_EQ (sections[2].barId, 2) << "2.9 s lies nearest the bar at 2 s";
    EXPECT_FALSE (sections[2].onGrid);

    BeatMap no_bars = map;
    // The bar list is shared and constant, so the copy gets a new empty list instead of having its
    // own cleared; map keeps its bars.
    no_bars.bars = std::make_shared<const std::vector<velmora::Bar>>();
    // Sections do not depend on bars: without them they are still made, only with no bar position.
    for (const Section& s : velmora::sections_from_structure (no_bars, detected, 0))
    {
        EXPECT_FALSE (s.barId.has_value()) << s.t;
        EXPECT_FALSE (s.onGrid) << s.t;
    }
    EXPECT_TRUE (velmora::sections_from_structure (map, Structure {}, 0).empty());
}

TEST (SectionMerging, SectionIdsNearTheLimitRefuseRatherThanWrap)
{
    const std::string sentence = "This beat map has no section ids left, so the detected sections cannot be added.";
    const Structure detected = structure_of ({ { 0.0, "Intro" } });
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

    // The limit can be reached in two ways, by the counter or by an id already in use while the
    // counter is low. Both must refuse with the same sentence.
    BeatMap next_at_limit = eight_bars();
    next_at_limit.nextIds.sections = largest;
    BeatMap id_at_limit = eight_bars();
    id_at_limit.sections = { section (largest, 4.0, "Verse", "engine") };
    for (const BeatMap* map : { &next_at_limit, &id_at_limit })
        EXPECT_EQ (velmora::test::error_text_of<std::overflow_error> (
                       [&] { (void) velmora::merge_detected_sections (*map, detected, true, 0); }),
                   sentence);

    BeatMap last_room = eight_bars();
    // The largest id that can be given out is one below the limit, because the counter has to stay
    // above it and can then just reach the limit itself.
    last_room.nextIds.sections = largest - 1;
    EXPECT_EQ (ids_of (velmora::sections_from_structure (last_room, detected, 0)), (std::vector<std::int64_t> { largest - 1 }));
}

TEST (SectionsWereEdited, OnlyStartNameAndColourCount)
{
    BeatMap map = eight_bars();
    map.structure = std::make_shared<const Structure> (structure_of ({ { 0.0, "Intro" }, { 8.0, "Chorus", "#00FF00" } }));
    map.sections = velmora::sections_from_structure (map, *map.structure, 0);
    // The unchanged map has to count as unedited first, or the rows expecting true would prove
    // nothing.
    ASSERT_FALSE (velmora::sections_were_edited (map));

    struct Case
    {
        const char* name;
        void (*change) (BeatMap&);
        bool edited;
    };
    // The renamed row keeps src "engine", so src alone cannot tell an edit; the names must be
    // compared too. In the other direction, a section marked "user" counts as an edit even with
    // start, name and colour unchanged. Ids and bar positions are left out, as they can differ
    // without anyone touching a section. A map with no sections, or with an empty structure,
    // counts as unedited.
    const Case cases[] = {
        { "renamed, still the engine's", [] (BeatMap& m) { m.sections[1].name = "Refrain"; }, true },
        { "moved", [] (BeatMap& m) { m.sections[1].t = 8.5; }, true },
        { "recoloured", [] (BeatMap& m) { m.sections[1].colour = "#00FF01"; }, true },
        { "colour taken away", [] (BeatMap& m) { m.sections[1].colour.reset(); }, true },
        { "one deleted", [] (BeatMap& m) { m.sections.pop_back(); }, true },
        { "one of the user's", [] (BeatMap& m) { m.sections[0].src = "user"; }, true },
        { "ids only", [] (BeatMap& m) { m.sections[0].id = 40; m.sections[1].id = 41; }, false },
        { "bar positions only", [] (BeatMap& m) { m.sections[1].barId = 1; m.sections[1].onGrid = false; }, false },
        { "no sections", [] (BeatMap& m) { m.sections.clear(); }, false },
        { "no structure", [] (BeatMap& m) { m.structure = std::make_shared<const Structure>(); }, false },
    };
    for (const Case& c : cases)
    {
        // Each row changes its own copy, so the changes do not add up from row to row.
        BeatMap changed = map;
        c.change (changed);
        EXPECT_EQ (velmora::sections_were_edited (changed), c.edited) << c.name;
    }
}

TEST (Redetection, FeaturesWithoutFramesLeaveTheMapAsItWas)
{
    BeatMap map = eight_bars();
    map.sections = { section (1, 0.0, "Verse", "engine") };
    // Holds on to the shared pointer so that the comparison below is one of identity: the very
    // same structure object must come back, not an equal copy.
    const auto structure = map.structure;
    const BeatMap same = velmora::redetect_sections (map, velmora::StructureFeatures {}, true);
    EXPECT_EQ (same.structure, structure);
    EXPECT_EQ (ids_of (same.sections), (std::vector<std::int64_t> { 1 }));
}

} // namespace
