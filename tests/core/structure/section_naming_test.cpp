/*
 * Checks how the sections of a song get their display names, from energies and cluster ids to
 * letters and colours. The small builders make the statistics, and name_sections is compared as a
 * whole list against a table, so count and order matter too. The later tests take the pieces one
 * at a time: the parameter set, the beat-weighted mean, the letters, and the split of a name into
 * base and number.
 */
#include "core/structure/section_naming.h"

#include "core/params/decoder_params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using velmora::SectionStats;

// A section of 32 beats whose energy is the same throughout: no rise.
SectionStats flat (double energy)
{
    return { energy, energy, energy, 0.0, 32.0 };
}

SectionStats rising (double energy, double start, double end, double rise)
{
    return { energy, start, end, rise, 32.0 };
}

TEST (SectionNaming, NamesFollowEnergiesRisesAndClusters)
{
    struct Case
    {
        const char* name;
        std::vector<SectionStats> stats;
        std::vector<std::int64_t> clusters;
        std::vector<std::string> names;
    };
    // The first section with a name carries it bare and the next one gets 2. A section that takes
    // another role uses up no number: with energies 0.55, 0.8, 0.55, 0.8, 0.3, 0.8 the mean is
    // 0.63, the 0.3 becomes Breakdown, and the chorus after it is Chorus 3. With five equal
    // energies, clusters 0 and 1 both return, yet only cluster 0 is the Chorus, so the letters
    // begin at cluster 1.
    const Case cases[] = {
        { "quiet start, no drop without a lead-in", { flat (0.2), flat (0.6) }, { 0, 1 }, { "Intro", "Section A" } },
        { "verse and chorus", { flat (0.5), flat (0.6), flat (0.5), flat (0.6) }, { 0, 1, 0, 1 },
          { "Verse", "Chorus", "Verse 2", "Chorus 2" } },
        // The third section's breakdown role gives way to its cluster's name.
        { "intro, then verse and chorus", { flat (0.3), flat (0.7), flat (0.3), flat (0.7) }, { 0, 1, 0, 1 },
          { "Intro", "Chorus", "Verse", "Chorus 2" } },
        // A build into a loud jump makes a drop; the song then has no chorus or verse, and its
        // returning clusters take their most common role or letters.
        { "a song with a drop",
          { flat (0.3), rising (0.4, 0.3, 0.6, 0.45), rising (0.9, 0.95, 0.9, 0.0), flat (0.3), rising (0.4, 0.3, 0.6, 0.45),
            rising (0.9, 0.95, 0.9, 0.0), flat (0.2) },
          { 0, 1, 2, 0, 1, 2, 3 },
          { "Intro", "Build", "Drop", "Section A", "Build 2", "Drop 2", "Outro" } },
        { "a single-section cluster with a build role", { flat (0.5), rising (0.4, 0.3, 0.6, 0.3), flat (0.7), flat (0.5) },
          { 0, 1, 2, 0 }, { "Section A", "Build", "Section B", "Section A 2" } },
        // The chorus cluster's third section is clearly quieter than the song and a breakdown.
        { "a quieter chorus section takes its own role",
          { flat (0.55), flat (0.8), flat (0.55), flat (0.8), flat (0.3), flat (0.8) }, { 0, 1, 0, 1, 1, 1 },
          { "Verse", "Chorus", "Verse 2", "Chorus 2", "Breakdown", "Chorus 3" } },
        { "a quieter chorus section without a role is lettered",
          { flat (0.6), flat (0.8), flat (0.6), flat (0.8), flat (0.45), flat (0.5) }, { 0, 1, 0, 1, 1, 2 },
          { "Verse", "Chorus", "Verse 2", "Chorus 2", "Section A", "Outro" } },
        // Clusters of unnamed sections are lettered by their first unnamed section: cluster 2
        // comes before cluster 1. The loud opening keeps the others below the song's mean.
        { "letters by first unnamed occurrence",
          { flat (0.9), flat (0.5), flat (0.5), flat (0.5), flat (0.5) }, { 0, 2, 1, 2, 1 },
          { "Section A", "Section B", "Section C", "Section B 2", "Section C 2" } },
        { "letters skip a named cluster", { flat (0.6), flat (0.6), flat (0.6), flat (0.6), flat (0.6) }, { 0, 1, 2, 1, 0 },
          { "Chorus", "Section A", "Section B", "Section A 2", "Chorus 2" } },
        { "one section", { flat (0.5) }, { 0 }, { "Section A" } },
        { "no sections", {}, {}, {} },
    };
    const velmora::DecoderParams params;
    for (const auto& c : cases)
        EXPECT_EQ (velmora::name_sections (c.stats, c.clusters, params), c.names) << c.name;
}

TEST (SectionNaming, TheNumbersComeFromTheParameterSet)
{
    velmora::DecoderParams params;
    // The mean is 0.55, so the first section lies 0.05 below it. That is too little for an intro
    // with the default nm_quiet, and enough once the field is 0.05.
    const std::vector<SectionStats> stats { flat (0.5), flat (0.6) };
    EXPECT_EQ (velmora::name_sections (stats, { 0, 1 }, params), (std::vector<std::string> { "Section A", "Section B" }));
    params.nm_quiet = 0.05;
    EXPECT_EQ (velmora::name_sections (stats, { 0, 1 }, params), (std::vector<std::string> { "Intro", "Section A" }));
}

TEST (SectionNaming, MeanEnergyIsWeightedByBeats)
{
    // Ranges exclude their end. The first one gives (0.2 * 10 + 0.8 * 30) / 40 = 0.65, where a
    // plain mean would give 0.5; an empty range gives exactly 0.
    const std::vector<SectionStats> stats { { 0.2, 0, 0, 0, 10.0 }, { 0.8, 0, 0, 0, 30.0 }, { 0.5, 0, 0, 0, 0.0 } };
    EXPECT_DOUBLE_EQ (velmora::mean_section_energy (stats, 0, 2), 0.65);
    EXPECT_DOUBLE_EQ (velmora::mean_section_energy (stats, 2, 3), 0.5); // no weight: the plain mean
    EXPECT_EQ (velmora::mean_section_energy (stats, 1, 1), 0.0);
}

TEST (SectionNaming, ClusterLettersAreBijectiveBase26)
{
    struct Case { std::int64_t k; const char* letters; };
    // There are 26 one-letter and 676 two-letter names, so ZZ is index 701 and AAA follows at 702.
    // Plain base 26 would treat A as its zero and could not tell AA from A.
    const Case cases[] = { { 0, "A" }, { 25, "Z" }, { 26, "AA" }, { 27, "AB" }, { 701, "ZZ" }, { 702, "AAA" } };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::cluster_letters (c.k), c.letters) << c.k;
}

TEST (SectionNaming, ColoursGoByTheExactBaseName)
{
    struct Case { const char* name; const char* colour; const char* base; };
    // Only a space followed by nothing but digits is cut off to reach the base name, and the match
    // heeds case. So Verse 2b and a name with a bare trailing space stay whole and get the grey
    // that lettered sections also get.
    const Case cases[] = {
        { "Verse 12", "#009E73", "Verse" },       { "Verse", "#009E73", "Verse" },
        { "Verse 2b", "#BBBBBB", "Verse 2b" },    { "Section A", "#BBBBBB", "Section A" },
        { "verse", "#BBBBBB", "verse" },          { "Section A 2", "#BBBBBB", "Section A" },
        { "Chorus 3", "#E69F00", "Chorus" },      { "Verse ", "#BBBBBB", "Verse " },
        { "Intro", "#56B4E9", "Intro" },          { "Build", "#F0E442", "Build" },
        { "Drop", "#D55E00", "Drop" },            { "Breakdown", "#CC79A7", "Breakdown" },
        { "Outro", "#0072B2", "Outro" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (velmora::section_colour (c.name), c.colour) << c.name;
        EXPECT_EQ (velmora::base_section_name (c.name), c.base) << c.name;
    }
}

} // namespace
