/*
 * Gives each section a name by combining what its own energy says with what its cluster has in
 * common. The first and last sections are tested for intro and outro, the rest get a role from
 * their neighbours, and each cluster gets one name that its sections inherit unless their energy
 * contradicts it. Sections still without a name are lettered by cluster, and repeats are numbered
 * last. Each stage fills only names left empty by earlier ones, so the order of the stages sets
 * their priority. Colours are looked up by the name without its repeat number.
 */
#include "core/structure/section_naming.h"

#include "core/params/decoder_params.h"

#include <algorithm>
#include <array>
#include <optional>

namespace velmora
{
namespace
{

// Comparisons of energies allow this much rounding before one counts as higher.
constexpr double tie_margin = 1e-9;

// The values index the array of counts in most_common_role, so a new role needs a larger array
// there as well as a name in role_name.
enum class Role { none, build, drop, breakdown };

const char* role_name (Role role)
{
    switch (role)
    {
        case Role::build: return "Build";
        case Role::drop: return "Drop";
        case Role::breakdown: return "Breakdown";
        case Role::none: break;
    }
    return "";
}

// What the sections of one cluster add up to: how many there are, the index of the earliest, and
// their mean energy weighted by beats. The name stays empty until a stage finds one.
struct Cluster
{
    std::size_t count = 0;
    std::size_t first = 0;
    double energy = 0.0;
    std::string name;
};

// Per-section findings that roles are read from. It refers to the caller's stats rather than
// copying them, so those must outlive it. The last section is never a build and the first never a
// drop candidate, as each test needs a neighbour.
struct Song
{
    const std::vector<SectionStats>& stats;
    std::vector<bool> build;
    std::vector<bool> drop_candidate;
    bool has_drop = false;
    double mean = 0.0;
};

Song read_song (const std::vector<SectionStats>& stats, const DecoderParams& params)
{
    const std::size_t n = stats.size();
    Song song { stats, std::vector<bool> (n, false), std::vector<bool> (n, false), false,
                mean_section_energy (stats, 0, n) };
    // A build must rise within itself and also lead to a louder section; a rise that leads nowhere
    // does not count.
    for (std::size_t i = 0; i + 1 < n; ++i)
        song.build[i] = stats[i].rise >= params.nm_rise && stats[i + 1].energy >= stats[i].energy + params.nm_quiet;
    for (std::size_t i = 1; i < n; ++i)
    {
        // A build's end is already loud and would hide the jump, so its mean is used instead. For
        // a build of mean 0.4 ending at 0.7, a next section starting at 0.8 jumps by 0.4, not 0.1.
        const double before = song.build[i - 1] ? stats[i - 1].energy : stats[i - 1].endEnergy;
        song.drop_candidate[i] = stats[i].energy >= params.nm_high && stats[i].startEnergy - before >= params.nm_jump;
        // A candidate is led in by a strongly rising build or by a quiet section other than the
        // song's first, so a quiet opening alone proves no drop. One such candidate is enough for
        // all candidates to count as drops in role_of.
        const bool led_in = (song.build[i - 1] && stats[i - 1].rise >= params.nm_drop_rise)
                            || (i - 1 >= 1 && stats[i - 1].energy <= params.nm_drop_low);
        if (song.drop_candidate[i] && led_in)
            song.has_drop = true;
    }
    return song;
}

// The order of the tests decides: a section that fits several roles is a build first, then a drop,
// then a breakdown.
Role role_of (const Song& song, std::size_t i, double quiet)
{
    const auto& s = song.stats;
    if (song.build[i])
        return Role::build;
    if (song.has_drop && song.drop_candidate[i])
        return Role::drop;
    // A breakdown dips below the song's mean and below both neighbours. With quiet 0.1 and a mean
    // of 0.6, the middle of 0.8, 0.5, 0.7 qualifies. The first and last sections lack a neighbour
    // and never do.
    if (i > 0 && i + 1 < s.size() && song.mean > s[i].energy && s[i - 1].energy >= s[i].energy + quiet
        && s[i + 1].energy >= s[i].energy + quiet)
        return Role::breakdown;
    return Role::none;
}

std::vector<Cluster> cluster_figures (const std::vector<SectionStats>& stats, const std::vector<std::size_t>& of)
{
    const std::size_t k = of.empty() ? 0 : *std::max_element (of.begin(), of.end()) + 1;
    std::vector<Cluster> clusters (k);
    std::vector<double> weighted (k, 0.0), weights (k, 0.0), plain (k, 0.0);
    // Walking backwards leaves the lowest section index in first, as each earlier section
    // overwrites it.
    for (std::size_t i = stats.size(); i-- > 0;)
    {
        Cluster& c = clusters[of[i]];
        ++c.count;
        c.first = i;
    }
    for (std::size_t i = 0; i < stats.size(); ++i)
    {
        weighted[of[i]] += stats[i].energy * stats[i].beats;
        weights[of[i]] += stats[i].beats;
        plain[of[i]] += stats[i].energy;
    }
    // A cluster number that no section uses has count 0; dividing by at least 1 gives it energy 0
    // instead of a division by zero.
    for (std::size_t c = 0; c < k; ++c)
        clusters[c].energy = weights[c] > 0.0 ? weighted[c] / weights[c]
                                              : plain[c] / static_cast<double> (std::max<std::size_t> (clusters[c].count, 1));
    return clusters;
}

/** Names the chorus cluster and, when there is one, the verse cluster. */
void name_chorus_and_verse (std::vector<Cluster>& clusters, double song_mean)
{
    std::optional<std::size_t> chorus;
    for (std::size_t c = 0; c < clusters.size(); ++c)
    {
        const Cluster& x = clusters[c];
        // Only a cluster that comes back and is about as loud as the song or louder can be the
        // chorus. The count decides first, and energy only between equal counts.
        if (x.count < 2 || x.energy < song_mean - tie_margin)
            continue;
        if (! chorus || x.count > clusters[*chorus].count
            || (x.count == clusters[*chorus].count && x.energy > clusters[*chorus].energy + tie_margin))
            chorus = c;
    }
    if (! chorus)
        return;
    clusters[*chorus].name = "Chorus";

    std::optional<std::size_t> verse;
    for (std::size_t c = 0; c < clusters.size(); ++c)
    {
        const Cluster& x = clusters[c];
        // The verse must also repeat, be quieter than the chorus and first appear before it. On
        // equal counts the lower cluster number stays.
        if (c == *chorus || x.count < 2 || ! (x.energy < clusters[*chorus].energy) || x.first >= clusters[*chorus].first)
            continue;
        if (! verse || x.count > clusters[*verse].count)
            verse = c;
    }
    if (verse)
        clusters[*verse].name = "Verse";
}

/** The role a cluster's sections hold most often; of equally common roles, the one of the
    loudest section, the earlier winning exact ties. */
Role most_common_role (const std::vector<SectionStats>& stats, const std::vector<std::size_t>& of,
                       const std::vector<Role>& roles, std::size_t cluster)
{
    // The slot of Role::none is never raised, so a highest count of 0 means that no section of the
    // cluster has a role.
    std::array<std::size_t, 4> counts {};
    for (std::size_t i = 0; i < stats.size(); ++i)
        if (of[i] == cluster && roles[i] != Role::none)
            ++counts[static_cast<std::size_t> (roles[i])];
    const std::size_t most = *std::max_element (counts.begin(), counts.end());
    if (most == 0)
        return Role::none;
    Role best = Role::none;
    double best_energy = 0.0;
    for (std::size_t i = 0; i < stats.size(); ++i)
    {
        if (of[i] != cluster || roles[i] == Role::none || counts[static_cast<std::size_t> (roles[i])] != most)
            continue;
        if (best == Role::none || stats[i].energy > best_energy + tie_margin)
        {
            best = roles[i];
            best_energy = stats[i].energy;
        }
    }
    return best;
}

/** The cluster's name for section i, or the section's own role where the two disagree. */
std::string name_from_cluster (const std::string& cluster_name, Role role, double energy, double song_mean, double quiet)
{
    const bool loud_name = cluster_name == "Drop" || cluster_name == "Chorus";
    // A loud name does not suit a section well below the song's mean, nor "Breakdown" one at or
    // above it. With a mean of 0.6 and quiet 0.1, a section of energy 0.45 in the "Chorus" cluster
    // falls back to its own role.
    const bool own_role = (loud_name && song_mean >= energy + quiet) || (cluster_name == "Breakdown" && energy >= song_mean);
    if (! own_role)
        return cluster_name;
    // Falling back must not bring the rejected name, or another loud one, in again. The empty
    // result leaves the section to be lettered.
    if (role_name (role) == cluster_name || (loud_name && role == Role::drop))
        return {};
    return role_name (role);
}

// Letters follow the order in which unnamed clusters appear, not the cluster numbers: unnamed
// sections of clusters 3, 1, 3 become A, B, A, and number_repeats then makes the last "Section A
// 2".
void letter_unnamed (std::vector<std::string>& names, const std::vector<std::size_t>& of, std::size_t cluster_count)
{
    std::vector<std::optional<std::int64_t>> letters (cluster_count);
    std::int64_t next = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (! names[i].empty())
            continue;
        auto& number = letters[of[i]];
        if (! number)
            number = next++;
        names[i] = "Section " + cluster_letters (*number);
    }
}

void number_repeats (std::vector<std::string>& names)
{
    // Counting needs the names as they were. In a list already being rewritten, the third of three
    // "Verse" entries would find only one plain "Verse" before it and become a second "Verse 2".
    const std::vector<std::string> before = names;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        const auto seen = std::count (before.begin(), before.begin() + static_cast<std::ptrdiff_t> (i) + 1, before[i]);
        if (seen > 1)
            names[i] = before[i] + " " + std::to_string (seen);
    }
}

} // namespace

double mean_section_energy (const std::vector<SectionStats>& stats, std::size_t from, std::size_t to)
{
    to = std::min (to, stats.size());
    if (from >= to)
        return 0.0;
    double weighted = 0.0, weights = 0.0, plain = 0.0;
    for (std::size_t i = from; i < to; ++i)
    {
        weighted += stats[i].energy * stats[i].beats;
        weights += stats[i].beats;
        plain += stats[i].energy;
    }
    // Energies 0.2 over 8 beats and 0.8 over 24 give 20.8 / 32 = 0.65, where the plain mean would
    // be 0.5.
    return weights > 0.0 ? weighted / weights : plain / static_cast<double> (to - from);
}

std::vector<std::string> name_sections (const std::vector<SectionStats>& stats,
                                        const std::vector<std::int64_t>& clusters, const DecoderParams& params)
{
    // When the lists differ in length, the surplus of the longer one is ignored and gets no name.
    const std::size_t n = std::min (stats.size(), clusters.size());
    const std::vector<SectionStats> s (stats.begin(), stats.begin() + static_cast<std::ptrdiff_t> (n));
    std::vector<std::size_t> of (n);
    for (std::size_t i = 0; i < n; ++i)
        of[i] = static_cast<std::size_t> (std::max<std::int64_t> (clusters[i], 0));

    const double quiet = params.nm_quiet;
    std::vector<std::string> names (n);
    if (n > 1)
    {
        // The first and last sections are each held against the mean of all the others, which is
        // why a lone section gets neither name.
        if (mean_section_energy (s, 1, n) >= quiet + s[0].energy)
            names[0] = "Intro";
        if (mean_section_energy (s, 0, n - 1) >= quiet + s[n - 1].energy)
            names[n - 1] = "Outro";
    }

    const Song song = read_song (s, params);
    std::vector<Role> roles (n, Role::none);
    // Intro and outro keep Role::none, so they have no say in their cluster's most common role.
    for (std::size_t i = 0; i < n; ++i)
        if (names[i].empty())
            roles[i] = role_of (song, i, quiet);

    std::vector<Cluster> figures = cluster_figures (s, of);
    // Chorus and verse are sought only in songs without a drop, so "Chorus" and "Drop" never name
    // clusters of the same song.
    if (! song.has_drop)
        name_chorus_and_verse (figures, song.mean);
    for (std::size_t c = 0; c < figures.size(); ++c)
        if (figures[c].name.empty())
            figures[c].name = role_name (most_common_role (s, of, roles, c));

    for (std::size_t i = 0; i < n; ++i)
        if (names[i].empty())
            names[i] = name_from_cluster (figures[of[i]].name, roles[i], s[i].energy, song.mean, quiet);

    letter_unnamed (names, of, figures.size());
    number_repeats (names);
    return names;
}

std::string section_colour (std::string_view name)
{
    struct Entry { std::string_view base; const char* colour; };
    static constexpr Entry colours[] = {
        { "Intro", "#56B4E9" }, { "Verse", "#009E73" }, { "Chorus", "#E69F00" },   { "Build", "#F0E442" },
        { "Drop", "#D55E00" },  { "Breakdown", "#CC79A7" }, { "Outro", "#0072B2" },
    };
    const std::string base = base_section_name (name);
    for (const auto& entry : colours)
        if (entry.base == base)
            return entry.colour;
    return "#BBBBBB";
}

std::string base_section_name (std::string_view name)
{
    const auto space = name.rfind (' ');
    if (space == std::string_view::npos)
        return std::string (name);
    const std::string_view tail = name.substr (space + 1);
    // The test for an empty tail matters because all_of is true for an empty range, and a name
    // ending in a space would be cut.
    const bool number = ! tail.empty() && std::all_of (tail.begin(), tail.end(), [] (char c) { return c >= '0' && c <= '9'; });
    return std::string (number ? name.substr (0, space) : name);
}

std::string cluster_letters (std::int64_t k)
{
    // There is no zero digit, hence the value - 1 in each step. For k = 27 the value is 28: 27 %
    // 26 = 1 gives "B", 27 / 26 = 1 remains and gives "A" in front, so "AB".
    auto value = static_cast<std::uint64_t> (std::max<std::int64_t> (k, 0)) + 1;
    std::string letters;
    while (value > 0)
    {
        const auto digit = (value - 1) % 26;
        letters.insert (letters.begin(), static_cast<char> ('A' + digit));
        value = (value - 1) / 26;
    }
    return letters;
}

} // namespace velmora
