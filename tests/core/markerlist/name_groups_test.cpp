/*
 * Checks how marker names are gathered into groups, ordered, labelled and filtered. name_group_key
 * reduces a name to a key, and name_group_label builds the text to show from that key alone, so
 * numbered names such as M1 and M10 share one entry. Filters work on the pieces of a name split at
 * " + ", and compare their group keys with the shown list or their lanes with the hidden ones.
 */
#include "core/markerlist/name_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Prefixes the key of a numbered family, so that it can't equal the key of a plain name with the
// same text. It is joined with + because a hex escape takes in following hex digits: "\x01Bar"
// would read B and a as part of the escape.
const std::string mark (1, '\x01');

TEST (NameGroupKeys, KeysAndLabelsOfEachFamilyShape)
{
    struct Case { const char* name; std::string key; std::string label; };
    // A number at the end makes a family when the text before it has a letter and no digit; "2nd
    // Verse 3", "12" and "- 3" therefore stay whole. The blank before the number is kept in the
    // key, which lets the label tell "M1, M2" from "M 1, 2". A fill drops its fraction but gets no
    // mark.
    const Case cases[] = {
        { "M12", mark + "M", "M1, M2, M3 ..." },
        { "M 1", mark + "M ", "M 1, 2, 3 ..." },
        { "Verse 2", mark + "Verse ", "Verse 1, 2, 3 ..." },
        { "Bar 1", mark + "Bar ", "Bars" },
        { "BAR 7", mark + "BAR ", "BARs" },
        { "Bar12", mark + "Bar", "Bar1, Bar2, Bar3 ..." },
        { "Verse 2b", "Verse 2b", "Verse 2b" },
        { "2nd Verse 3", "2nd Verse 3", "2nd Verse 3" },
        { "Snare fill 2/4", "Snare fill", "Snare fill" },
        { "Kick run 3/8", "Kick run", "Kick run" },
        { " fill", " fill", " fill" },
        { " fill 2/4", " fill 2/4", " fill 2/4" },
        { "Chorus", "Chorus", "Chorus" },
        { "12", "12", "12" },
        { "", "", "(no name)" },
        { "Straße 3", mark + "Straße ", "Straße 1, 2, 3 ..." },
        { "- 3", "- 3", "- 3" },
    };
    for (const auto& c : cases)
    {
        const auto key = velmora::name_group_key (c.name);
        EXPECT_EQ (key, c.key) << c.name;
        EXPECT_EQ (velmora::name_group_label (key), c.label) << c.name;
    }
    EXPECT_EQ (velmora::name_group_key ("M1"), velmora::name_group_key ("M10"));
}

TEST (NameGroupKeys, NamesSplitAtEveryPlusBetweenBlanks)
{
    using List = std::vector<std::string>;
    EXPECT_EQ (velmora::split_name_filter ("Kick + Snare"), (List { "Kick", "Snare" }));
    EXPECT_EQ (velmora::split_name_filter ("Kick+Snare"), (List { "Kick+Snare" }));
    // An empty name gives one empty piece, not an empty list, so it still has a key, the one
    // labelled "(no name)".
    EXPECT_EQ (velmora::split_name_filter (""), (List { "" }));
    EXPECT_EQ (velmora::split_name_filter ("Kick + "), (List { "Kick", "" }));
}

TEST (NameGroupOrder, HitLanesFirstThenLabelsNaturallyAndNoNameLast)
{
    // Seven names give six groups, as both verses share a key. The empty name goes last although
    // an empty string would sort first.
    const auto groups = velmora::name_groups_of ({ "Verse 1", "", "Chorus", "Snare", "Bar 3", "Kick", "Verse 2" });
    std::vector<std::string> labels;
    for (const auto& key : groups)
        labels.push_back (velmora::name_group_label (key));
    EXPECT_EQ (labels, (std::vector<std::string> { "Kick", "Snare", "Bars", "Chorus", "Verse 1, 2, 3 ...", "(no name)" }));
}

TEST (NaturalOrder, DigitRunsCompareByValueAndLettersWithoutCase)
{
    struct Case { const char* a; const char* b; bool less; bool greater; };
    // False both ways means the two names rank as equal, as with M01 and M1. The long digit runs
    // exceed a 64-bit integer, so their values can't be compared by converting them to one.
    const Case cases[] = {
        { "M2", "M10", true, false },
        { "M01", "M1", false, false },
        { "m1", "M1", false, false },
        { "M1", "M1a", true, false },
        { "Verse", "verse 2", true, false },
        { "A", "b", true, false },
        { "x99999999999999999999999999", "x100000000000000000000000000", true, false },
        { "x000", "x0", false, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (velmora::natural_less (c.a, c.b), c.less) << c.a << " < " << c.b;
        EXPECT_EQ (velmora::natural_less (c.b, c.a), c.greater) << c.b << " < " << c.a;
    }
}

TEST (NameFilterMatching, HiddenLanesHideANameOnlyWhenEveryPieceIsHidden)
{
    // The first member is the shown list, where nullopt means no restriction; the second holds
    // hidden lanes. One piece outside the hidden lanes is enough to keep a name visible.
    const velmora::NameFilter filter { std::nullopt, { "Kick", "Snare" } };
    EXPECT_FALSE (filter.matches ("Kick + Snare"));
    EXPECT_FALSE (filter.matches ("Snare fill 2/4")) << "a fill family counts as its lane";
    EXPECT_TRUE (filter.matches ("Kick + Hi-hat"));
    EXPECT_TRUE (filter.matches ("Verse 1"));
}

TEST (NameFilterMatching, AShownListPassesANameWithOneShownPiece)
{
    const velmora::NameFilter filter { std::vector<std::string> { "Chorus" }, {} };
    EXPECT_TRUE (filter.matches ("Chorus + Kick"));
    EXPECT_FALSE (filter.matches ("Kick"));
    EXPECT_TRUE (velmora::NameFilter {}.matches ("anything"));
}

TEST (NameFilterLabel, ButtonTexts)
{
    using Keys = std::optional<std::vector<std::string>>;
    EXPECT_EQ (velmora::name_filter_label (std::nullopt), "All names");
    // An empty list differs from nullopt: it lets no name through. Up to two keys are spelt out in
    // label order, and three give a count.
    EXPECT_EQ (velmora::name_filter_label (Keys { std::vector<std::string> {} }), "No names");
    EXPECT_EQ (velmora::name_filter_label (Keys { { mark + "Verse ", "Kick" } }), "Kick, Verse 1, 2, 3 ...");
    EXPECT_EQ (velmora::name_filter_label (Keys { { "A", "B", "C" } }), "3 names");
}

} // namespace
