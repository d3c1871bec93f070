// The lines that tell two versions of a map apart, in their order and with the limit.

#include "core/saving/version_compare.h"

#include "tests/support/map_builder.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora
{
namespace
{

using Lines = std::vector<std::string>;

Cue marker (std::int64_t id, double t, std::string name, std::optional<std::string> colour = std::nullopt)
{
    Cue cue;
    cue.id = id;
    cue.t = t;
    cue.name = std::move (name);
    cue.colour = std::move (colour);
    return cue;
}

// Every call builds a separate but equal map, so a test can change one side and know that each
// reported line comes from its own edits.
BeatMap base()
{
    BeatMap map = test::build_map ({ {}, {}, {} }, 0.5, 0.5);
    map.cues = { marker (1, 62.345, "Drop", "#FF0000"), marker (2, 5.0, "") };
    Section verse;
    verse.id = 1;
    verse.t = 1.0;
    verse.name = "Verse";
    map.sections = { verse };
    return map;
}

// Fixes the two names that appear in the sentences, a being "the project" and b "the file".
Lines compare (const BeatMap& a, const BeatMap& b, std::uint64_t limit = 12)
{
    return compare_versions (a, b, "the project", "the file", limit);
}

TEST (CompareVersions, IdenticalMapsGiveTheOneSameLine)
{
    EXPECT_EQ (compare (base(), base()),
               Lines { "The two versions hold the same markers, sections, beats and bars." });
}

TEST (CompareVersions, EachDifferenceInItsOrder)
{
    BeatMap b = base();
    // Time, name and colour of one marker all change, yet it is reported as one marker with three
    // differences, so the pairing rests on neither its time nor its name.
    b.cues[0].t = 62.5;
    b.cues[0].name = "Big drop";
    b.cues[0].colour.reset();
    b.cues[1].t = 5.0001; // prints alike, still differs
    b.cues.push_back (marker (3, 10.0, "Bridge"));
    b.sections[0].colour = "#00FF00";
    b.sections.clear();
    // The beats are shared and const, so they are copied, changed and put back as a new vector.
    // Changing them in place would not compile.
    std::vector<Beat> beats = *b.beats;
    beats.back().t += 0.01;
    b.beats = std::make_shared<const std::vector<Beat>> (beats);
    BeatMap a = base();
    Section outro;
    outro.id = 2;
    outro.t = 4.0;
    outro.name = "Outro";
    // Verse is taken from a, so its colour, set below, is its one difference.
    b.sections = { a.sections[0], outro };
    b.sections[0].colour = "#00FF00";

    // Markers come first, then sections, then one line for all beats and bars. That line appears
    // although both counts are equal, because the last beat moved by 0.01 s. Times are rounded to
    // milliseconds, so 5.0 and 5.0001 print alike.
    EXPECT_EQ (compare (a, b), (Lines {
        "Marker 'Drop' is at 1:02.345 in the project and at 1:02.500 in the file.",
        "Marker at 1:02.345 is called 'Drop' in the project and 'Big drop' in the file.",
        "Marker 'Drop' has #FF0000 in the project and no colour in the file.",
        "Marker (no name) is at 0:05.000 in the project and at 0:05.000 in the file.",
        "Marker 'Bridge' at 0:10.000 is only in the file.",
        "Section 'Verse' has no colour in the project and #00FF00 in the file.",
        "Section 'Outro' at 0:04.000 is only in the file.",
        "The beats or bars differ: 12 beats in 3 bars in the project, 12 beats in 3 bars in the file.",
    }));
    EXPECT_EQ (compare (b, a).front(), "Marker 'Big drop' is at 1:02.500 in the project and at 1:02.345 in the file.");
}

TEST (CompareVersions, TheLimitKeepsTwelveLinesAndCountsTheRest)
{
    BeatMap a = base();
    a.cues.clear();
    BeatMap b = a;
    for (int i = 0; i < 20; ++i)
        b.cues.push_back (marker (i + 1, i, "M"));
    const Lines lines = compare (a, b, 12);
    // An assert, because the lines below index up to 12. Twenty differences give twelve lines and
    // a thirteenth that counts the other eight.
    ASSERT_EQ (lines.size(), 13u);
    EXPECT_EQ (lines[11], "Marker 'M' at 0:11.000 is only in the file.");
    EXPECT_EQ (lines[12], "... and 8 more.");
    // A limit of 0 means no limit. A limit equal to the number of differences adds no counting
    // line either.
    EXPECT_EQ (compare (a, b, 0).size(), 20u);
    EXPECT_EQ (compare (a, b, 20).size(), 20u);
}

} // namespace
} // namespace velmora
