// The checks the command appliers run on a command's fields, with their sentences.

#include "core/beatmap/beat_map.h"
#include "core/editing/command_texts.h"
#include "core/editing/element_lookup.h"
#include "core/editing/field_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace velmora;

namespace
{

// The sentence a check refuses with, or empty when it passes.
std::string refusal_of (const std::function<void()>& check)
{
    // A Refused is the one exception turned into text here; another type passes through and fails
    // the test that called. The check's own result is dropped, so a test that wants it assigns it
    // inside the lambda.
    try
    {
        check();
    }
    catch (const Refused& r)
    {
        return r.sentence;
    }
    return {};
}

// The song's length is the one thing set, as the time checks below need no beats or sections.
BeatMap song_of (double length)
{
    BeatMap map;
    map.source.durationSec = length;
    return map;
}

// Markers that differ in their ids alone, enough for the id checks and lookups.
std::vector<Cue> markers_with_ids (std::initializer_list<std::int64_t> ids)
{
    std::vector<Cue> markers;
    for (const auto id : ids)
    {
        Cue cue;
        cue.id = id;
        markers.push_back (cue);
    }
    return markers;
}

} // namespace

// Both ends of the song are inside it: a marker at 0 or at exactly 180.0 s passes. Not-a-number
// needs a case of its own because comparisons of it with 0 or the length are false, so a plain
// range test could let it through. Infinity gets that same sentence, not the one about lying
// outside the song.
TEST (FieldChecks, TimesLieInsideTheSong)
{
    const BeatMap map = song_of (180.0);
    struct Case
    {
        const char* name;
        double time;
        std::string sentence;
    } const cases[] = {
        { "start", 0.0, "" },
        { "the song's length itself", 180.0, "" },
        { "before the start", -0.5, "The marker would be at -0.500 s, outside the song (0 to 180.000 s)." },
        { "after the end", 200.0, "The marker would be at 200.000 s, outside the song (0 to 180.000 s)." },
        { "not a number", std::nan (""), "The marker needs a time, and what it was given is not a number." },
        { "infinite", std::numeric_limits<double>::infinity(),
          "The marker needs a time, and what it was given is not a number." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (refusal_of ([&] { check_time (map, c.time, "The marker"); }), c.sentence) << c.name;

    // A section's start is held to a tighter limit than a marker's time. In the same 180 s song
    // 179.99 passes and 179.995 is refused, so the limit falls between 10 ms and 5 ms before the
    // end, and the refused time is shown as the song's end.
    EXPECT_EQ (refusal_of ([&] { check_section_start (map, 179.99); }), "");
    EXPECT_EQ (refusal_of ([&] { check_section_start (map, 179.995); }),
               "A section cannot start at the end of the song (180.000 s): it would have no length. Put the playhead "
               "before the end first.");
}

TEST (FieldChecks, TextsAreReadableSingleLinesWithinTheLimit)
{
    // One character in two bytes, 200 times over: 400 bytes that must still pass a limit of 200,
    // which shows that the limit counts characters and not bytes.
    std::string two_byte_200;
    for (int i = 0; i < 200; ++i)
        two_byte_200 += "\xc3\xa9";
    // The cases after the control characters are byte sequences that a loose decoder might accept
    // but UTF-8 forbids. The last text has two faults, a line break and a bad byte, and pins down
    // which sentence is given when both apply.
    struct Case
    {
        const char* name;
        std::string text;
        std::string sentence;
    } const cases[] = {
        { "empty", "", "" },
        { "exactly the limit", std::string (200, 'a'), "" },
        { "one over the limit", std::string (201, 'a'), "The name is longer than 200 characters." },
        { "200 two-byte characters", two_byte_200, "" },
        { "a tab", "a\tb", "The name cannot hold a line break or another control character." },
        { "delete", "a\x7f", "The name cannot hold a line break or another control character." },
        { "overlong form", "\xc0\xaf", "The name is not readable text (it is not UTF-8)." },
        { "surrogate", "\xed\xa0\x80", "The name is not readable text (it is not UTF-8)." },
        { "above U+10FFFF", "\xf4\x90\x80\x80", "The name is not readable text (it is not UTF-8)." },
        { "cut sequence", "ab\xe2\x82", "The name is not readable text (it is not UTF-8)." },
        { "not UTF-8 wins over a control character", "\n\xff", "The name is not readable text (it is not UTF-8)." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (refusal_of ([&] { check_text (c.text, "The name", 200); }), c.sentence) << c.name;
}

// Checking and storing are separate steps: check_colour accepts either case and changes nothing,
// and upper_case_colour gives the form to store. No colour at all is valid in both.
TEST (FieldChecks, ColoursAreHashAndSixHexDigitsAndStoredUpperCase)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> colour;
        std::string sentence;
    } const cases[] = {
        { "none", std::nullopt, "" },
        { "upper case", "#E69F00", "" },
        { "lower case", "#e69f00", "" },
        { "without the hash", "e69f00", "'e69f00' is not a colour. A colour is written #RRGGBB, for example #E69F00." },
        { "five digits", "#e69f0", "'#e69f0' is not a colour. A colour is written #RRGGBB, for example #E69F00." },
        { "not hexadecimal", "#e69g00", "'#e69g00' is not a colour. A colour is written #RRGGBB, for example #E69F00." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (refusal_of ([&] { check_colour (c.colour); }), c.sentence) << c.name;

    EXPECT_EQ (upper_case_colour (std::string ("#e69fab")), std::optional<std::string> ("#E69FAB"));
    // Text that is no colour comes back as it was, lower-case letters included, so the conversion
    // cannot turn a wrong value into another wrong value.
    EXPECT_EQ (upper_case_colour (std::string ("#xyz")), std::optional<std::string> ("#xyz"));
    EXPECT_EQ (upper_case_colour (std::nullopt), std::nullopt);
}

// The next free id is the larger of the stored counter and the highest id in use plus one. With
// ids 1 to 5, a counter of 9 gives 9, while a stale counter of 2 gives 6. A wanted id may skip
// ahead, as 12 does, but may not go back to 7, even though no marker holds it now.
TEST (FieldChecks, NewIdsAreNeverGivenTwice)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    // Markers 1 to 5; 6 to 8 were deleted, so the next free id is 9.
    const auto markers = markers_with_ids ({ 1, 2, 3, 4, 5 });
    // The largest id is never handed out, since the counter must be able to stand above it. That
    // is why one below the largest can still be wanted, but once it is in use no id is left. With
    // the largest itself in use, adding one would overflow, so that case has its own sentence. An
    // id in use is reported as such before the other reasons: wanting the largest when a marker
    // has it says "already a marker".
    struct Case
    {
        const char* name;
        std::vector<Cue> markers;
        std::int64_t next;
        std::int64_t wanted;
        std::int64_t id;
        std::string sentence;
    } const cases[] = {
        { "0 takes the next free id", markers, 9, 0, 9, "" },
        { "the next free id", markers, 9, 9, 9, "" },
        { "above the next free id", markers, 9, 12, 12, "" },
        { "given before", markers, 9, 7,  0,
          "The id 7 was given to a marker of this song before (the next free one is 9). An id is never used twice." },
        { "in use", markers, 9, 3, 0, "There is already a marker with id 3." },
        { "negative", markers, 9, -2, 0, "A marker cannot have the id -2; ids start at 1." },
        { "a stale next id", markers, 2, 0, 6, "" },
        { "the largest id in use leaves none free", markers_with_ids ({ 1, largest }), 9, 0, 0,
          "No new marker id is free: a marker of this song has the largest id there is (9223372036854775807)." },
        { "the largest id in use, wanted in use", markers_with_ids ({ 1, largest }), 9, largest, 0,
          "There is already a marker with id 9223372036854775807." },
        { "the next id is the largest", markers, largest, 0, 0,
          "No new marker id is free: this song has given out every marker id below the largest there is "
          "(9223372036854775807)." },
        { "the highest id in use is one below the largest", markers_with_ids ({ 1, largest - 1 }), 9, 0, 0,
          "No new marker id is free: this song has given out every marker id below the largest there is "
          "(9223372036854775807)." },
        { "the largest id wanted", markers, 9, largest, 0,
          "A marker cannot have the id 9223372036854775807, the largest there is, because the next id must lie "
          "above every id in use." },
        { "one below the largest wanted", markers, 9, largest - 1, largest - 1, "" },
    };
    for (const auto& c : cases)
    {
        // Starts at 0 for each case, because a refusal leaves the assignment undone; the expected
        // 0 in a refused case therefore means that no id was returned.
        std::int64_t id = 0;
        EXPECT_EQ (refusal_of ([&] { id = check_marker_id (c.markers, c.next, c.wanted); }), c.sentence) << c.name;
        EXPECT_EQ (id, c.id) << c.name;
    }

    // Sections follow the same rule with their own wording: id 2 is in use and the counter says 1,
    // so asking for 0 gives 3. With the counter at 4, id 1 counts as given before although no
    // section has it.
    std::vector<Section> sections (1);
    sections[0].id = 2;
    EXPECT_EQ (check_section_id (sections, 1, 0), 3);
    EXPECT_EQ (refusal_of ([&] { (void) check_section_id (sections, 4, 1); }),
               "The id 1 was given to a section of this song before (the next free one is 4). An id is never used twice.");
}

TEST (FieldChecks, NamedMarkersAndLookups)
{
    EXPECT_EQ (refusal_of ([] { (void) check_named_markers ({}); }), "No marker is named.");
    // Both 1 and 4 are repeated, but reading from the left the second 4 comes before the second 1,
    // so 4 is the one named.
    EXPECT_EQ (refusal_of ([] { (void) check_named_markers ({ 1, 4, 2, 4, 1 }); }), "Marker 4 is named twice.");
    // The ids come back in the order they were named, not sorted.
    EXPECT_EQ (check_named_markers ({ 3, 1 }), (std::vector<std::int64_t> { 3, 1 }));

    BeatMap map;
    map.cues = markers_with_ids ({ 4, 7 });
    map.sections.resize (1);
    map.sections[0].id = 2;
    // Addresses are compared, not values: the lookup must give the map's own element, and a copy
    // with the same id would fail.
    EXPECT_EQ (&cue_by_id (map, 7), &map.cues[1]);
    EXPECT_EQ (refusal_of ([&] { (void) cue_by_id (map, 5); }), "There is no marker with id 5.");
    EXPECT_EQ (&section_by_id (map, 2), &map.sections[0]);
    EXPECT_EQ (refusal_of ([&] { (void) section_by_id (map, -1); }), "There is no section with id -1.");
    // The same search for callers that can go on without a section: a missing id gives null here,
    // where section_by_id refuses.
    EXPECT_EQ (find_section (map, 2), &map.sections[0]);
    EXPECT_EQ (find_section (map, 3), nullptr);
}

TEST (FieldChecks, SentenceFragments)
{
    EXPECT_EQ (seconds_text (12.5), "12.500 s");
    // 0.0625 is a sixteenth and so held exactly in binary, which makes it a true tie between 0.062
    // and 0.063.
    EXPECT_EQ (seconds_text (0.0625), "0.062 s"); // ties to even
    // For one the number is left out and the bare noun returned; zero takes the number and the
    // plural.
    EXPECT_EQ (count_noun (1, "marker"), "marker");
    EXPECT_EQ (count_noun (0, "marker"), "0 markers");
    EXPECT_EQ (count_noun (3, "marker"), "3 markers");
}
