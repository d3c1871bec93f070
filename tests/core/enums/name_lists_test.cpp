/*
 * Pins down the fixed lists of names and the exact way a text is matched against them. One table
 * holds each list with its expected joined text, and three tests walk that table to check the
 * joined order, that a list accepts its own entries, and that it refuses near misses of them. A
 * last table asks about single words, many of which belong to one list but not to another.
 */
#include "core/enums/name_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// One row of the shared table. The name serves only to tell the lists apart in a failure message.
struct Listed
{
    const char* name;
    velmora::NameList names;
    const char* joined;
};

// The joined texts are written out by hand and not built from the lists, so an entry that is
// added, renamed or moved fails the join test until its row here is changed too. A new list is
// covered by the three table tests once it has a row.
const Listed lists[] = {
    { "bar flags", velmora::bar_flag_names, "forced-remainder, regridded, relevelled, count-edited, free-time" },
    { "beat flags", velmora::beat_flag_names, "bridged, snapped, segment-start" },
    { "beat sources", velmora::beat_source_names, "model, fill, user" },
    { "constraint kinds", velmora::constraint_kind_names,
      "PinBeat, ForbidBeat, PinDownbeat, NotDownbeat, ForceMeter, TempoRange, Lock, TempoFix" },
    { "constraint origins", velmora::constraint_origin_names, "user, engine" },
    { "constraint statuses", velmora::constraint_status_names, "ok, orphan, relaxed" },
    { "engine steps", velmora::engine_step_names, "relevel" },
    { "cue sources", velmora::cue_source_names, "user, hits, bars, sections, similar, suggested" },
    { "meter sources", velmora::meter_source_names, "model, engine, user" },
    { "partial bars", velmora::partial_bar_names, "none, pickup, final" },
    { "section sources", velmora::section_source_names, "engine, user" },
    { "signature confidences", velmora::signature_confidence_names, "high, low" },
    { "subdivisions", velmora::subdivision_names, "binary, ternary, swung" },
    { "tempo mode sources", velmora::tempo_mode_source_names, "auto, user" },
    { "tempo modes", velmora::tempo_mode_names, "fixed, sections, follow" },
};

TEST (NameLists, JoinTheirTextsInListOrder)
{
    for (const auto& list : lists)
        EXPECT_EQ (velmora::join_names (list.names), list.joined) << list.name;
}

TEST (NameLists, AcceptEachOfTheirOwnEntries)
{
    // Walks the entries themselves, so an added entry is tried without a change here.
    for (const auto& list : lists)
        for (const auto entry : list.names)
            EXPECT_TRUE (velmora::is_one_of (list.names, entry)) << list.name << ": " << entry;
}

TEST (NameLists, RefuseTheEmptyTextAndTrailingBlanks)
{
    for (const auto& list : lists)
    {
        // An empty text is a prefix of every entry, so a match by prefix would let it through.
        EXPECT_FALSE (velmora::is_one_of (list.names, "")) << list.name;
        for (const auto entry : list.names)
        {
            const std::string with_blank = std::string (entry) + " ";
            // Adding the character '\0' makes the string one longer, whereas adding the literal
            // "\0" would add nothing. A comparison that stops at the first NUL would take this
            // text for the entry itself.
            const std::string with_nul = std::string (entry) + '\0';
            EXPECT_FALSE (velmora::is_one_of (list.names, with_blank)) << list.name << ": '" << with_blank << "'";
            EXPECT_FALSE (velmora::is_one_of (list.names, with_nul)) << list.name << ": " << entry << " with a NUL";
            EXPECT_FALSE (velmora::is_one_of (list.names, " " + std::string (entry))) << list.name << ": " << entry;
        }
    }
}

TEST (NameLists, CompareExactly)
{
    struct Case
    {
        const char* name;
        velmora::NameList names;
        std::string_view text;
        bool listed;
    };
    // Words shared between lists show that the list passed in is the one searched: "engine" is a
    // section source and a meter source but no cue source, and "sections" is a tempo mode but no
    // section source. The other rows cover case, a prefix, a trailing blank and words the list
    // lacks.
    const Case cases[] = {
        { "kind in its own case", velmora::constraint_kind_names, "PinBeat", true },
        { "kind in lower case", velmora::constraint_kind_names, "pinbeat", false },
        { "kind in upper case", velmora::constraint_kind_names, "PINBEAT", false },
        { "kind prefix", velmora::constraint_kind_names, "Pin", false },
        { "capitalised mode", velmora::tempo_mode_names, "Follow", false },
        { "user with a blank", velmora::cue_source_names, "user ", false },
        { "third confidence grade", velmora::signature_confidence_names, "medium", false },
        { "engine is no cue source", velmora::cue_source_names, "engine", false },
        { "engine is a section source", velmora::section_source_names, "engine", true },
        { "engine is a meter source", velmora::meter_source_names, "engine", true },
        { "sections is a tempo mode", velmora::tempo_mode_names, "sections", true },
        { "sections is no section source", velmora::section_source_names, "sections", false },
        { "the only step", velmora::engine_step_names, "relevel", true },
        { "another step", velmora::engine_step_names, "regrid", false },
        { "flag", velmora::bar_flag_names, "regridded", true },
        { "flag of beats on a bar", velmora::bar_flag_names, "snapped", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::is_one_of (c.names, c.text), c.listed) << c.name;
}

} // namespace
