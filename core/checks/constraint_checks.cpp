/*
 * Compares a grid and its map with the constraints the map carries and appends a problem for each
 * mismatch, changing neither. check_provenance works out afresh what the constraints imply for
 * locked, src, meterSrc and orphan status and compares that with what is stored.
 * check_user_constraints holds the user's constraints of status ok against the actual beats and
 * bars, and leaves Lock ranges to check_locked_range. Both take their tolerance from delta_c, so a
 * downbeat claim and its status are judged by the same distance. check_constraint_meters reads
 * constraints alone and can run before there is a grid.
 */
#include "core/checks/constraint_checks.h"

#include "core/beatmap/beat_map.h"
#include "core/checks/check_texts.h"
#include "core/checks/constraint_helpers.h"
#include "core/checks/lock_check.h"
#include "core/grid/grid.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace velmora
{

namespace
{
    constexpr std::int64_t least_meter = 1;
    constexpr std::int64_t greatest_meter = 12;

    // A pin reaches to both sides of its time, ends included: one at 10.0000 s covers a beat at
    // 10.0004 s but not one at 10.0006 s. A Lock's range is half open, so where one Lock ends at
    // 20 s and another begins there, a beat at 20 s belongs to the second alone. A Lock counts
    // whatever its origin, and a constraint that lacks the times it needs covers nothing.
    bool covers_beat (const Constraint& c, double t) noexcept
    {
        if (c.kind == "PinBeat")
            return c.origin == "user" && c.t && std::abs (*c.t - t) <= pin_tolerance_seconds;
        if (c.kind == "Lock")
            return c.t0 && c.t1 && *c.t0 <= t && t < *c.t1;
        return false;
    }

    // The fallback at the end reads the beat's own locked and src, so an engine pin by itself
    // never makes an unlocked beat count as covered.
    bool is_covered (const Beat& beat, const std::vector<Constraint>& constraints) noexcept
    {
        if (std::any_of (constraints.begin(), constraints.end(), [&beat] (const Constraint& c) { return covers_beat (c, beat.t); }))
            return true;
        // A beat the user locked may be held by a pin the relevel step took over as the engine's.
        return beat.locked && beat.src == "user" && engine_pin_near (beat.t, constraints);
    }

    void check_beat_provenance (const BeatMap& map, std::vector<MapProblem>& problems)
    {
        for (const auto& beat : *map.beats)
        {
            const std::string label = "Beat " + std::to_string (beat.id);
            const bool covered = is_covered (beat, map.constraints);
            // Works in both directions: a locked beat that nothing covers and a covered beat that
            // is not locked are both reported.
            if (beat.locked != covered)
                add_problem (problems, "V8", label + " has locked = " + (beat.locked ? "true" : "false") + ", but "
                                                 + (covered ? "a PinBeat of the user's or a Lock covers it"
                                                            : "no PinBeat of the user's and no Lock covers it")
                                                 + ".");
            if (covered)
            {
                if (beat.src != "user")
                    add_problem (problems, "V8", label + " is locked, so its src must be 'user', not '" + beat.src + "'.");
                continue;
            }
            if (beat.src == "user")
                add_problem (problems, "V8", label + " has src 'user' but no PinBeat of the user's and no Lock covers it. "
                                                 "Only a locked beat has src 'user'.");
            // Only 'model' is refused here. A bridged beat with src 'user' has already been
            // reported by the test above.
            if (beat.has_flag ("bridged") && beat.src == "model")
                add_problem (problems, "V8", label + " is flagged bridged, so its src must be 'fill', not 'model'.");
        }
    }

    void check_meter_sources (const Grid& grid, double delta, std::vector<MapProblem>& problems)
    {
        const BeatMap& map = *grid.map;
        const auto& bars = *map.bars;
        for (std::uint64_t k = 0; k < bars.size(); ++k)
        {
            // The bar's start alone decides, so a constraint that begins well inside a bar leaves
            // that bar's expected source as it was. The index k is used for the map's bar list and
            // for the grid alike, so both must number the bars in the same way.
            const std::string expected = meter_src_from_constraints (grid.bar_start (k), map.constraints, delta);
            if (bars[k].meterSrc != expected)
                add_problem (problems, "V8", "Bar " + std::to_string (bars[k].id) + " has meterSrc '" + bars[k].meterSrc
                                                 + "', but the constraints that cover its start make it '" + expected + "'.");
        }
    }

    void check_statuses (const BeatMap& map, double delta, std::vector<MapProblem>& problems)
    {
        const std::string delta_ms = py_fixed (delta * 1000.0, 0);
        for (const auto& c : map.constraints)
        {
            const std::string id = std::to_string (c.id);
            if (c.kind == "PinDownbeat" || c.kind == "NotDownbeat")
            {
                const double tc = c.t.value_or (0.0);
                const auto nearest = nearest_beat (map, tc);
                // False for a map without beats, where each downbeat claim must therefore be an
                // orphan.
                const bool near = nearest && nearest->distance <= delta;
                const std::string label = "Constraint " + id + " (" + c.kind + " at " + six_decimals (tc) + " s)";
                // A claim with a beat near it may have any status except 'orphan'; which of the
                // others is right is not judged here.
                if (near && c.status == "orphan")
                    add_problem (problems, "V8", label + " has status 'orphan' but there is a beat within " + delta_ms + " ms of it.");
                else if (! near && c.status != "orphan")
                    add_problem (problems, "V8", label + " has no beat within " + delta_ms + " ms, so its status must be 'orphan', not '"
                                                     + c.status + "'.");
            }
            else if (c.status == "orphan")
                add_problem (problems, "V8", "Constraint " + id + " (" + c.kind
                                                 + ") has status 'orphan'. Only a PinDownbeat or NotDownbeat with no beat near it is an orphan.");
        }
    }

    // Reports each bar in the range that does not fit, so one constraint can give several
    // problems. Without both ends there is no range to test.
    void check_force_meter (const Grid& grid, const Constraint& c, double delta, const std::string& label,
                            std::vector<MapProblem>& problems)
    {
        if (! c.t0 || ! c.t1)
            return;
        const auto& bars = *grid.map->bars;
        // Lets the conditional below choose between two existing lists without a copy; absent beat
        // lengths are then written as "[]".
        static const std::vector<std::int64_t> no_lengths;
        const std::string forced = std::to_string (c.num.value_or (0)) + "/" + std::to_string (c.den.value_or (0))
                                   + " with beat lengths " + whole_list_text (c.beatLengths ? *c.beatLengths : no_lengths);
        for (std::uint64_t k = 0; k < bars.size(); ++k)
        {
            const double s = grid.bar_start (k);
            // Both ends of the range move back by delta. With t0 = 10, t1 = 20 and a delta of
            // 0.07, bars starting from 9.93 s up to but not including 19.93 s are tested, so a bar
            // that starts a little early still belongs to the range it opens.
            // meter_src_from_constraints uses the same window, and the two must stay alike or a
            // bar could be given a source from a constraint it is not held to.
            if (! (*c.t0 - delta <= s && s < *c.t1 - delta) || bar_fits_meter (bars[k], c))
                continue;
            add_problem (problems, "V9", label + " forces " + forced + " from " + six_decimals (*c.t0) + " s to " + six_decimals (*c.t1)
                                             + " s, but bar " + std::to_string (bars[k].id) + " in that range is "
                                             + std::to_string (bars[k].num) + "/" + std::to_string (bars[k].den)
                                             + " with beat lengths " + whole_list_text (bars[k].beatLengths) + ".");
        }
    }
} // namespace

void check_provenance (const Grid& grid, std::vector<MapProblem>& problems)
{
    const BeatMap& map = *grid.map;
    const double delta = delta_c (map);
    check_beat_provenance (map, problems);
    check_meter_sources (grid, delta, problems);
    check_statuses (map, delta, problems);
}

void check_user_constraints (const Grid& grid, std::vector<MapProblem>& problems)
{
    const BeatMap& map = *grid.map;
    const double delta = delta_c (map);
    for (const auto& c : map.constraints)
    {
        // A constraint the user made that is not in force, such as an orphan, makes no claim on
        // the map, so it cannot be reported as broken.
        if (c.origin != "user" || c.status != "ok")
            continue;
        const std::string label = "Constraint " + std::to_string (c.id) + " (" + c.kind + ", status ok)";
        // The ForceMeter and Lock branches do not use this time; they work from t0 and t1.
        const double tc = c.t.value_or (0.0);

        if (c.kind == "PinBeat")
        {
            const auto nearest = nearest_beat (map, tc);
            // The message spells out pin_tolerance_seconds as 0.5 ms, so a change to that constant
            // needs a change to this text.
            if (! nearest || nearest->distance > pin_tolerance_seconds)
                add_problem (problems, "V9", label + " pins a beat at " + six_decimals (tc) + " s, but no beat is within 0.5 ms of that time.");
        }
        else if (c.kind == "PinDownbeat" || c.kind == "NotDownbeat")
        {
            const auto nearest = nearest_beat (map, tc);
            // With no beat in reach there is nothing to hold the claim against. check_statuses
            // reports this case instead, since the status should then be 'orphan' and not 'ok'.
            if (! nearest || nearest->distance > delta)
                continue;
            // False for the first beat of a pickup bar, so a PinDownbeat there is a problem and a
            // NotDownbeat is not.
            const bool starts = starts_whole_bar (grid, nearest->index);
            const std::string beat_id = std::to_string ((*map.beats)[nearest->index].id);
            if (c.kind == "PinDownbeat" && ! starts)
                add_problem (problems, "V9", label + " says the beat at " + six_decimals (tc) + " s starts a bar, but beat " + beat_id + " does not.");
            if (c.kind == "NotDownbeat" && starts)
                add_problem (problems, "V9", label + " says the beat at " + six_decimals (tc) + " s does not start a bar, but beat " + beat_id + " does.");
        }
        else if (c.kind == "ForceMeter")
            check_force_meter (grid, c, delta, label, problems);
        else if (c.kind == "Lock")
            check_locked_range (grid, c, label, problems);
    }
}

void check_constraint_meters (const BeatMap& map, std::vector<MapProblem>& problems)
{
    for (const auto& c : map.constraints)
    {
        if (c.kind != "TempoRange" || ! c.meters)
            continue;
        const auto& meters = *c.meters;
        // An empty list passes, because all_of holds when there are no entries.
        const bool known = std::all_of (meters.begin(), meters.end(), [] (std::int64_t m) { return m >= least_meter && m <= greatest_meter; });
        if (! known)
            add_problem (problems, "V9", "Constraint " + std::to_string (c.id) + " (TempoRange) allows the meters " + whole_list_text (meters)
                                             + "; each must be from 1 to 12.");
    }
}

} // namespace velmora
