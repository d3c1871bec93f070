/*
 * Checks cues and sections in two ways: that the position stored with each agrees with what the
 * grid works out from its time (V10), and that a cue carries just the details its source calls for
 * (M1). Both checks come in one form for the whole map and one for a chosen set of cues. The two
 * forms share the same per-cue code, so a cue gets the same problems either way.
 */
#include "core/checks/marker_checks.h"

#include "core/beatmap/beat_map.h"
#include "core/checks/check_texts.h"
#include "core/checks/unit_value.h"
#include "core/grid/grid.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

namespace velmora
{

namespace
{
    constexpr double frac_match = 1e-6;
    // The problem text in check_one_cue spells these names out as well, so a change here needs one
    // there; the same goes for suggestion_kinds.
    constexpr std::array<std::string_view, 5> hit_lanes { "kick", "snare", "hihat", "bass", "all" };
    constexpr std::array<std::string_view, 5> suggestion_kinds { "section", "fill", "hit", "vocal_in", "vocal_out" };

    // An absent text matches nothing, and letter case counts: "Kick" is not "kick".
    template <std::size_t N>
    bool is_one_of (const std::optional<std::string>& text, const std::array<std::string_view, N>& names) noexcept
    {
        return text && std::find (names.begin(), names.end(), *text) != names.end();
    }

    // An absent value fails just as one outside 0 to 1 does, so callers need one test for both.
    bool is_present_unit_value (const std::optional<double>& v) noexcept
    {
        return v && velmora::is_unit_value (*v);
    }

    std::string value_or_none (const std::optional<double>& v)
    {
        return v ? py_repr (*v) : "none";
    }

    // Both ends belong to the track, with no allowance past the end as the lane checks have. A
    // time that is not a number fails the comparisons and so is outside.
    bool inside_track (double t, double duration) noexcept
    {
        return t >= 0.0 && t <= duration;
    }

    // Two absent positions agree, while one absent and one present do not. barId and beat must be
    // equal; only frac has a tolerance, so 0.25 and 0.2500004 agree and 0.25 and 0.2501 do not.
    bool same_position (const std::optional<GridPosition>& a, const std::optional<GridPosition>& b) noexcept
    {
        if (! a || ! b)
            return ! a && ! b;
        return a->barId == b->barId && a->beat == b->beat && std::abs (a->frac - b->frac) <= frac_match;
    }

    std::string bar_id_text (const std::optional<std::int64_t>& id)
    {
        return id ? std::to_string (*id) : "None";
    }

    std::string flag_text (bool flag)
    {
        return flag ? "true" : "false";
    }

    std::string cue_label (const Cue& cue)
    {
        return "Cue " + std::to_string (cue.id) + " ('" + cue.name + "')";
    }

    // This end of the sentence is the same for cues and sections, so check_positions builds it
    // once and passes it along as track.
    std::string outside_track (double duration)
    {
        return " s, outside the track (0 to " + six_decimals (duration) + " s).";
    }

    // A label is made only for a cue that breaks a rule: a map holds thousands that do not.
    void check_cue_position (const Grid& grid, const Cue& cue, const std::string& track, std::vector<MapProblem>& problems)
    {
        if (! inside_track (cue.t, grid.map->source.durationSec))
        {
            add_problem (problems, "V10", cue_label (cue) + " is at " + six_decimals (cue.t) + track);
            // One problem is enough here: the stored position is not compared for a time off the
            // track.
            return;
        }
        const auto computed = grid.position_at (cue.t);
        if (! same_position (cue.pos, computed))
            add_problem (problems, "V10", cue_label (cue) + " at " + six_decimals (cue.t) + " s has position " + position_text (cue.pos)
                                              + ", but its time puts it at " + position_text (computed) + ".");
    }

    void check_section_positions (const Grid& grid, const std::string& track, std::vector<MapProblem>& problems)
    {
        const BeatMap& map = *grid.map;
        for (const auto& section : map.sections)
        {
            // As for cues, a label is made only for a section that breaks a rule.
            const auto label = [&section] { return "Section " + std::to_string (section.id) + " ('" + section.name + "')"; };
            if (! inside_track (section.t, map.source.durationSec))
            {
                add_problem (problems, "V10", label() + " starts at " + six_decimals (section.t) + track);
                continue;
            }
            const auto nearest = grid.nearest_bar (section.t);
            // With no nearest bar, the section must have no barId and onGrid must be false. A
            // section wrong in both fields still gets one problem, which names both.
            const std::optional<std::int64_t> bar_id = nearest ? std::optional<std::int64_t> (nearest->bar_id) : std::nullopt;
            const bool on_grid = nearest && nearest->on_grid;
            if (section.barId != bar_id || section.onGrid != on_grid)
                add_problem (problems, "V10", label() + " at " + six_decimals (section.t) + " s has barId " + bar_id_text (section.barId)
                                                  + " and onGrid " + flag_text (section.onGrid) + ", but its time gives barId "
                                                  + bar_id_text (bar_id) + " and onGrid " + flag_text (on_grid) + ".");
        }
    }

    // Each of the three parts works both ways: the source it is about must have its details, and
    // any other source must not. A cue from "hits" with no lane, salience 1.5 and a score gets
    // three problems, two from the first part and one from the second.
    void check_one_cue (const Cue& cue, std::vector<MapProblem>& problems)
    {
        // The texts are made only for a cue that breaks a rule: a map holds thousands that do not.
        const auto label = [&cue] { return cue_label (cue); };
        const auto source = [&cue] { return " has the source '" + cue.src + "' and yet "; };

        // A src that is none of the three names tested reaches each of the else branches, so it
        // passes only with no lane, salience, score or suggestion.
        if (cue.src == "hits")
        {
            if (! is_one_of (cue.lane, hit_lanes))
                add_problem (problems, "M1", label() + " was made from a hit, and names the lane " + (cue.lane ? "'" + *cue.lane + "'" : "none")
                                                 + ". It must name one of kick, snare, hihat, bass, all.");
            if (! is_present_unit_value (cue.salience))
                add_problem (problems, "M1", label() + " was made from a hit, and has salience " + value_or_none (cue.salience)
                                                 + ". It must be from 0 to 1.");
        }
        else if (cue.lane || cue.salience)
            add_problem (problems, "M1", label() + source() + "a lane or a salience. Only a cue made from a hit has them.");

        if (cue.src == "similar")
        {
            if (! is_present_unit_value (cue.score))
                add_problem (problems, "M1", label() + " was made from a match of find similar, and has the score " + value_or_none (cue.score)
                                                 + ". It must be from 0 to 1.");
        }
        else if (cue.score)
            add_problem (problems, "M1", label() + source() + "a score. Only a cue made from a match of find similar has one.");

        if (cue.src == "suggested")
        {
            if (! is_one_of (cue.suggestion, suggestion_kinds))
                add_problem (problems, "M1", label() + " was suggested, and says it was for "
                                                 + (cue.suggestion ? "'" + *cue.suggestion + "'" : "nothing")
                                                 + ". It must say section, fill, hit, vocal_in or vocal_out.");
        }
        else if (cue.suggestion)
            add_problem (problems, "M1", label() + source() + "says what it was suggested for. Only a suggested cue says so.");
    }
} // namespace

// Cue problems come before section problems, in both forms; check_markers returns them in that
// order.
void check_positions (const Grid& grid, std::vector<MapProblem>& problems)
{
    const std::string track = outside_track (grid.map->source.durationSec);
    for (const auto& cue : grid.map->cues)
        check_cue_position (grid, cue, track, problems);
    check_section_positions (grid, track, problems);
}

// Only the cues are narrowed to the chosen ones; every section of the map is still checked. The
// pointers are followed without a test, so none may be null.
void check_positions (const Grid& grid, std::span<const Cue* const> cues, std::vector<MapProblem>& problems)
{
    const std::string track = outside_track (grid.map->source.durationSec);
    for (const Cue* cue : cues)
        check_cue_position (grid, *cue, track, problems);
    check_section_positions (grid, track, problems);
}

void check_cue_rules (const BeatMap& map, std::vector<MapProblem>& problems)
{
    for (const auto& cue : map.cues)
        check_one_cue (cue, problems);
}

// A cue is judged by its own fields alone, so leaving other cues out does not change what is found
// for these.
void check_cue_rules (std::span<const Cue* const> cues, std::vector<MapProblem>& problems)
{
    for (const Cue* cue : cues)
        check_one_cue (*cue, problems);
}

} // namespace velmora
