/*
 * Fits one new tempo range and its pins into an existing list without altering that list. The
 * first pass works out, per constraint, what the new range leaves of it and stores that in cuts
 * under the same index; the later passes read it by that index. Pins are judged only once the
 * surviving ranges are known, and replacement pins are made only once the kept list is complete.
 * New ids come from one counter, right pieces first and pins after.
 */
#include "core/editing/constraint_merge.h"

#include "core/beatmap/beat_map.h"
#include "core/editing/beat_queries.h"
#include "core/editing/constraint_ids.h"
#include "core/editing/constraint_lists.h"

#include <cmath>
#include <optional>

namespace velmora
{
namespace
{

// The cut pieces stop this far short of the new range, so the two never share a time.
constexpr double cut_gap_seconds = 0.000001;

// A new pin removes an older pin of the user's this close to it.
constexpr double pin_replace_seconds = 0.01;

// What the new range leaves of one correction: split false means it was not cut, split true with
// neither piece means nothing of it survives.
struct Cut
{
    bool split = false;
    std::optional<Constraint> left;
    std::optional<Constraint> right;
};

std::int64_t take_id (std::int64_t& next)
{
    // Asking for zero steps only checks that next is below the largest 64-bit value, so the
    // increment after it cannot overflow.
    const std::int64_t id = constraint_id_after (next, 0);
    next = id + 1;
    return id;
}

bool between (double t, double a, double b) noexcept
{
    return a <= t && t <= b;
}

} // namespace

ConstraintMerge merge_tempo_constraints (const std::vector<Constraint>& constraints, const Constraint& range,
                                         const std::vector<Constraint>& pins, std::int64_t next_id, const BeatMap& map)
{
    const double J = range.t0.value_or (0.0);
    const double I = range.t1.value_or (0.0);

    // 1. Cut the earlier corrections that the new range overlaps.
    std::vector<Cut> cuts (constraints.size());
    for (std::size_t i = 0; i < constraints.size(); ++i)
    {
        const Constraint& c = constraints[i];
        if (c.kind != "TempoRange" || ! c.is_user_or_relevel() || ! c.overlaps (J, I))
            continue;
        Cut& cut = cuts[i];
        cut.split = true;
        // A piece survives only if it is at least pMin long. With a correction from 10 to 20, pMin
        // 0.5 and a new range from 10.3 to 15, the left piece would last 0.299999 s and goes,
        // while the right one runs from 15.000001 to 20.
        const double least = c.pMin.value_or (0.0);
        if ((J - cut_gap_seconds) - *c.t0 >= least)
        {
            cut.left = c;
            cut.left->t1 = J - cut_gap_seconds;
        }
        if (*c.t1 - (I + cut_gap_seconds) >= least)
        {
            cut.right = c;
            cut.right->t0 = I + cut_gap_seconds;
            // The left piece keeps the old id, so a right piece beside it needs its own; a right
            // piece alone keeps the old id.
            if (cut.left.has_value())
            {
                const std::int64_t id = take_id (next_id);
                cut.right->id = id;
                cut.right->seq = id;
            }
        }
    }

    // 2. and 3. The ranges the pins are judged against.
    std::vector<Constraint> user_ranges;
    // Starting with the new range lets it count as cover for the pins judged in step 4.
    std::vector<Constraint> kept_ranges { range };
    std::vector<Constraint> replaced_user;
    std::vector<Constraint> engine_kept;
    std::vector<Constraint> engine_overlap;
    for (std::size_t i = 0; i < constraints.size(); ++i)
    {
        const Constraint& c = constraints[i];
        if (c.kind != "TempoRange")
            continue;
        const bool engine = c.origin == "engine";
        if (c.origin == "user")
            user_ranges.push_back (c);
        if (engine && c.overlaps (J, I))
            engine_overlap.push_back (c);
        const Cut& cut = cuts[i];
        if (cut.split)
        {
            auto& pieces = engine ? engine_kept : kept_ranges;
            if (! engine)
                replaced_user.push_back (c);
            if (cut.left.has_value())
                pieces.push_back (*cut.left);
            if (cut.right.has_value())
                pieces.push_back (*cut.right);
        }
        else if (engine)
        {
            // An overlapping engine range that was not cut joins no kept list, since step 4 drops
            // it whole.
            if (! c.overlaps (J, I))
                engine_kept.push_back (c);
        }
        else
            kept_ranges.push_back (c);
    }

    // 4. Keep, cut or drop each constraint.
    ConstraintMerge merge;
    std::vector<Constraint> kept;
    std::vector<Constraint> late_right;
    const auto drop = [&] (const Constraint& c) { merge.droppedIds.push_back (c.id); };
    for (std::size_t i = 0; i < constraints.size(); ++i)
    {
        const Constraint& c = constraints[i];
        const Cut& cut = cuts[i];
        if (cut.split)
        {
            if (cut.left.has_value())
                kept.push_back (*cut.left);
            if (cut.right.has_value())
                (cut.left.has_value() ? late_right : kept).push_back (*cut.right);
            if (! cut.left.has_value() && ! cut.right.has_value())
                drop (c);
            continue;
        }
        const double t = c.t.value_or (0.0);
        bool dropped = false;
        if (c.origin == "engine")
        {
            // An engine pin outside the new range goes only when an overlapped engine range
            // covered it and no surviving engine range or piece still does.
            if (c.kind == "PinBeat")
                dropped = between (t, J, I) || (any_range_covers (engine_overlap, t) && ! any_range_covers (engine_kept, t));
            else
                dropped = c.overlaps (J, I);
        }
        else if (c.kind == "PinBeat")
        {
            // Inside the new range a pin goes if an earlier user range covered it; outside, if its
            // correction was cut and no remaining range covers it. With the numbers of step 1, a
            // pin at 10.1 goes with the lost left piece, while the right piece still covers one at
            // 17.
            dropped = (between (t, J, I) && any_range_covers (user_ranges, t))
                   || (any_range_covers (replaced_user, t) && ! any_range_covers (kept_ranges, t));
            for (const auto& pin : pins)
                dropped = dropped || std::abs (t - pin.t.value_or (0.0)) <= pin_replace_seconds;
        }
        if (dropped)
            drop (c);
        else
            kept.push_back (c);
    }

    // 5. A cut halving keeps a pin in every run of beats its surviving pieces still hold.
    std::vector<Constraint> new_pins;
    for (std::size_t i = 0; i < constraints.size(); ++i)
    {
        const Constraint& c = constraints[i];
        // The original list is searched here because step 4 may already have dropped the pins that
        // mark c as a halving.
        if (! cuts[i].split || ! any_pin_inside (pins_with_origin (constraints, c.origin), c))
            continue;
        const std::vector<Constraint> known = pins_with_origin (kept, c.origin);
        for (const auto* piece : { &cuts[i].left, &cuts[i].right })
        {
            if (! piece->has_value())
                continue;
            std::vector<Constraint> known_now = known;
            // Pins made for earlier pieces count too, so a run that two pieces reach is not pinned
            // twice.
            for (const auto& made : pins_with_origin (new_pins, c.origin))
                known_now.push_back (made);
            for (const double time : pins_for_piece (map, **piece, known_now))
            {
                Constraint pin;
                pin.id = take_id (next_id);
                pin.seq = pin.id;
                pin.kind = "PinBeat";
                pin.origin = c.origin;
                pin.status = "ok";
                pin.t = time;
                pin.step = c.step;
                new_pins.push_back (std::move (pin));
            }
        }
    }

    // 6. The kept list, the late right pieces, the new pins, the new range and its pins.
    merge.constraints = std::move (kept);
    for (auto* part : { &late_right, &new_pins })
        for (auto& c : *part)
            merge.constraints.push_back (std::move (c));
    merge.constraints.push_back (range);
    for (const auto& pin : pins)
        merge.constraints.push_back (pin);
    return merge;
}

std::vector<double> pins_for_piece (const BeatMap& map, const Constraint& piece, const std::vector<Constraint>& known_pins)
{
    // A pin within this distance of a run's first or last beat counts as a pin of the run.
    constexpr double pin_slack_seconds = 0.0005;
    const auto& beats = *map.beats;
    std::vector<double> times;
    for (const auto& run : beat_runs (map, beats_in_range (map, piece.t0.value_or (0.0), piece.t1.value_or (0.0))))
    {
        const double c = beats[run.front()].t;
        const double d = beats[run.back()].t;
        // With the run's first beat at 12, a pin at 11.9996 still counts for the run and one at
        // 11.999 does not.
        bool pinned = false;
        for (const auto& pin : known_pins)
            pinned = pinned || between (pin.t.value_or (0.0), c - pin_slack_seconds, d + pin_slack_seconds);
        if (! pinned)
            times.push_back (c);
    }
    return times;
}

} // namespace velmora
