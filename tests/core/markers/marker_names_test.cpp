/*
 * Checks how markers and sections get their names: which patterns are refused, how fields in
 * braces are filled in, and where running numbers start. The first tests call the pattern and
 * numbering functions directly with small lists of names. The later ones go through the generators
 * on the shared song, where the number, section, bar and signature come from the map and the
 * finished name is checked for length.
 */
#include "core/markers/marker_finishing.h"
#include "core/markers/marker_generators.h"
#include "core/markers/marker_names.h"
#include "core/text/utf8.h"
#include "tests/core/markers/marker_test_maps.h"

#include <gtest/gtest.h>

namespace
{

using marker_test::names_of;
using marker_test::song_map;

// Works in bytes, so a piece of several bytes gives a string longer than count; a count of 0 or
// less gives an empty string.
std::string repeat (std::string_view piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST (NamePatternRules, TheFirstBrokenRuleRefusesThePattern)
{
    // The limit counts code points, not bytes: 200 two-byte letters take 400 bytes and pass. The
    // row of 300 letters followed by a stray byte breaks two rules and shows that the encoding is
    // checked before the length.
    struct Case { const char* name; std::string pattern; std::string refusal; };
    const std::string control = "The name pattern cannot hold a line break or another control character.";
    const Case cases[] = {
        { "empty stands for the default", "", "" },
        { "200 code points", repeat ("a", 200), "" },
        { "201 code points", repeat ("a", 201), "The name pattern is longer than 200 characters." },
        { "200 two-byte letters", repeat ("\xC3\xA9", 200), "" },
        { "not UTF-8", "Bar \xC3", "The name pattern is not readable text (it is not UTF-8)." },
        { "not UTF-8 before too long", repeat ("a", 300) + "\xFF", "The name pattern is not readable text (it is not UTF-8)." },
        { "tab", "Bar\t{n}", control },
        { "line break", "Bar\n{n}", control },
        { "byte 127", "Bar\x7F", control },
    };
    for (const auto& c : cases)
    {
        // Everything but the pattern keeps its default, so a refusal can come only from the
        // pattern.
        velmora::MarkerForm form;
        form.pattern = c.pattern;
        EXPECT_EQ (velmora::check_marker_form (form), c.refusal) << c.name;
    }
}

TEST (ExpandNamePattern, FieldsAreReplacedOtherBracesKeptAndBlanksTidied)
{
    struct Case { const char* name; const char* pattern; const char* expected; };
    // The section field is known but empty, which differs from an unknown key: {section} vanishes
    // along with the blank beside it, while {foo} stays as written. In "Take { {n}" the lone brace
    // must not swallow the field after it.
    const std::vector<velmora::NameField> fields { { "n", "7" }, { "bar", "12" }, { "section", "" }, { "name", "Kick" } };
    const Case cases[] = {
        { "empty field leaves no blank", "Bar {bar} {section}", "Bar 12" },
        { "leading empty field", "{section} hit", "hit" },
        { "unknown key kept", "{foo} {n}", "{foo} 7" },
        { "lone brace kept", "Take { {n}", "Take { 7" },
        { "brace without close", "{n} {oops", "7 {oops" },
        { "runs of blanks fold", "  a   {name}  ", "a Kick" },
        { "case-sensitive keys", "{N}{n}", "{N}7" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::expand_name_pattern (c.pattern, fields), c.expected) << c.name;
}

TEST (NumberedNames, ContinueAfterTheHighestNumberTheNamesCarry)
{
    velmora::BeatMap map;
    // For "M{n}" the numbers found are 1, 2, 10 and 7; "M1a" does not count because text follows
    // its digits, and "Take  (alt)" does not count because it has no digits at all. Comparison is
    // by value, so Drop 12 ranks above Drop 3.
    map.cues = { marker_test::cue (1, 1.0, "M1"), marker_test::cue (2, 2.0, "M2"), marker_test::cue (3, 3.0, "M10"),
                 marker_test::cue (4, 4.0, "M007"), marker_test::cue (5, 5.0, "M1a"), marker_test::cue (6, 6.0, "Take 3 (alt)"),
                 marker_test::cue (7, 7.0, "Take  (alt)"), marker_test::cue (8, 8.0, "Drop 3"), marker_test::cue (9, 9.0, "Drop 12") };
    EXPECT_EQ (velmora::next_marker_name (map, "M{n}"), "M11");
    // The list holds ids of cues to leave out, and id 3 is M10.
    EXPECT_EQ (velmora::next_name_number (map, "M{n}", { 3 }), 8) << "M007 counts as 7 once M10 is left out";
    EXPECT_EQ (velmora::next_name_number (map, "Take {n} (alt)"), 4);
    EXPECT_EQ (velmora::next_name_number (map, "Drop {n}"), 13);
    // A pattern without {n} has no numbers to continue, so the answer is 1.
    EXPECT_EQ (velmora::next_name_number (map, "Intro"), 1);
    EXPECT_EQ (velmora::next_marker_name (map, "Hit {x}"), "Hit {x}");
    EXPECT_EQ (velmora::next_marker_name (map, "Q{n} {n}"), "Q1 {n}") << "only the first {n} is replaced";
}

TEST (NumberedNames, NewSectionNamesSkipTakenOnes)
{
    velmora::BeatMap map;
    map.sections = { marker_test::section (1, 0.0, "Intro"), marker_test::section (2, 5.0, "Section 2"), marker_test::section (3, 9.0, "Section 3") };
    EXPECT_EQ (velmora::next_section_name (map), "Section 4");
    // One section named Verse leads to 2 and not 1, so the number does not come from the names
    // alone. In both cases here it is one more than the count of sections.
    map.sections = { marker_test::section (1, 0.0, "Verse") };
    EXPECT_EQ (velmora::next_section_name (map), "Section 2");
}

TEST (MarkerNaming, TheRunningNumberStartsAfterTheMapsNamesOnlyForAPlainNumberPattern)
{
    auto map = song_map();
    map.cues = { marker_test::cue (1, 0.2, "Drop 3"), marker_test::cue (2, 0.3, "Drop 12") };
    velmora::AddMarkersFromSections command;
    command.form.pattern = "Drop {n}";
    EXPECT_EQ (names_of (velmora::section_start_markers (map, command)), (std::vector<std::string> { "Drop 13", "Drop 14" }));
    // A second field makes the pattern more than a plain number, so counting starts at 1 although
    // Drop 12 exists. The last figures are the bars of the section starts: 2 at 1 s and 6 at 9 s.
    command.form.pattern = "Drop {n} {bar}";
    EXPECT_EQ (names_of (velmora::section_start_markers (map, command)), (std::vector<std::string> { "Drop 1 2", "Drop 2 6" }));
}

TEST (MarkerNaming, AMarkerSkippedAsNearTakesTheNumberOfTheNextAdded)
{
    auto map = song_map();
    // The cue sits on the second of the three bar starts (1, 9 and 17 s). That marker is listed as
    // M2 but will not be added, so M2 goes to the marker at 17 s and the added names have no gap.
    map.cues = { marker_test::cue (1, 9.0, "Chorus cue") };
    velmora::AddMarkersFromBars command;
    command.every = 4;
    command.form.pattern = "M{n}";
    const auto result = velmora::bar_start_markers (map, command);
    EXPECT_EQ (names_of (result), (std::vector<std::string> { "M1", "M2", "M2" }));
    EXPECT_EQ (result.added, 2);
    EXPECT_EQ (result.nearby, 1);
}

TEST (MarkerNaming, SectionAndBarFieldsComeFromTheMap)
{
    const auto map = song_map();
    velmora::AddMarkersFromHits command;
    command.form.pattern = "{section} hit";
    command.runs = velmora::HitRuns::start;
    auto before = map;
    // The kick at 2 s comes before this section and the snare fill at 7 s after its start, so one
    // pattern shows both the empty and the filled field.
    before.sections = { marker_test::section (1, 5.0, "Verse") };
    EXPECT_EQ (names_of (velmora::hit_markers (before, command)), (std::vector<std::string> { "hit", "Verse hit" }))
        << "a hit before the first section has an empty {section}";

    velmora::AddMarkersFromBars bars;
    bars.signatureChangesOnly = true;
    bars.form.pattern = "{signature} at bar {bar} {x}";
    EXPECT_EQ (names_of (velmora::bar_start_markers (map, bars)), (std::vector<std::string> { "4/4 at bar 1 {x}", "3/4 at bar 10 {x}" }));
}

TEST (MarkerNaming, AnOverLongNameIsRefusedWithWellFormedText)
{
    auto map = song_map();
    // Each sign takes three bytes in UTF-8. The message quotes 13 of them, 39 bytes, and a cut
    // inside a sign would make the whole message invalid, which the last check of this group looks
    // for.
    map.sections = { marker_test::section (1, 1.0, repeat ("\xE2\x82\xAC", 201)) };
    const auto result = velmora::section_start_markers (map, velmora::AddMarkersFromSections {});
    EXPECT_TRUE (result.markers.empty());
    EXPECT_EQ (result.message, "The name '" + repeat ("\xE2\x82\xAC", 13) + "...' would be longer than 200 characters. Use a shorter pattern.");
    EXPECT_TRUE (velmora::is_valid_utf8 (result.message));

    map.sections = { marker_test::section (1, 1.0, repeat ("\xE2\x82\xAC", 200)) };
    EXPECT_TRUE (velmora::section_start_markers (map, velmora::AddMarkersFromSections {}).message.empty()) << "200 code points pass";
}

} // namespace
