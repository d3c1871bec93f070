#pragma once

// Names a musician recognises for the detected sections ("Intro", "Verse", "Chorus", "Build",
// "Drop", "Breakdown", "Outro", else "Section " and letters), numbered when they come again,
// and the default colour of a name. Reads only the numbers detection hands it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

struct DecoderParams;

/** One detected section as the naming sees it; energies are means of the quantised energy
    curve (0 to 1) over beats. */
struct SectionStats
{
    double energy = 0.0;      ///< over the section's beats
    double startEnergy = 0.0; ///< over the beats of its first two bars (its only bar when it has one)
    double endEnergy = 0.0;   ///< over the beats of its last two bars
    double rise = 0.0;        ///< mean energy of its last quarter of bars minus that of its first quarter
    double beats = 0.0;       ///< beats it spans: its weight in every mean
};

/** One name per section from its stats and cluster (numbered from 0 in order of first
    occurrence), with the "nm_" numbers of params. Empty lists give an empty list. */
[[nodiscard]] std::vector<std::string> name_sections (const std::vector<SectionStats>& stats,
                                                      const std::vector<std::int64_t>& clusters,
                                                      const DecoderParams& params);

/** The beats-weighted mean energy of sections [from, to); the plain mean when the weights sum
    to 0 or less; 0 for an empty range. */
[[nodiscard]] double mean_section_energy (const std::vector<SectionStats>& stats, std::size_t from, std::size_t to);

/** "#RRGGBB": the default colour of a name, by its base name compared exactly; "#BBBBBB" for
    names the naming does not give. */
[[nodiscard]] std::string section_colour (std::string_view name);

/** The name without a trailing repeat number: "Verse 2" gives "Verse", "Verse 2b" stays whole. */
[[nodiscard]] std::string base_section_name (std::string_view name);

/** k + 1 in bijective base 26 with the digits "A" to "Z": 0 gives "A", 25 "Z", 26 "AA".
    Negative numbers count as 0. */
[[nodiscard]] std::string cluster_letters (std::int64_t k);

} // namespace velmora
