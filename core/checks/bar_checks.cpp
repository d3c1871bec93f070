/*
 * Checks a map's bars in three independent passes that append to the caller's problem list.
 * check_bar_cover walks beats and bars together and stops once their alignment is lost.
 * check_bar_shapes looks at each bar's own numbers and goes on after a fault, so one bar can raise
 * several problems. check_partial_bars needs a built grid, because pickup and final are judged by
 * a bar's place in its segment.
 */
#include "core/checks/bar_checks.h"

#include "core/beatmap/beat_map.h"
#include "core/checks/check_texts.h"
#include "core/grid/grid.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <string>

namespace velmora
{

namespace
{
    std::string bar_label (const Bar& bar)
    {
        return "Bar " + std::to_string (bar.id);
    }

    bool is_allowed_den (std::int64_t den) noexcept
    {
        return den == 1 || den == 2 || den == 4 || den == 8 || den == 16;
    }

    // Exact, so that no run of large beat lengths can wrap around to look right.
    WideSum exact_sum (const std::vector<std::int64_t>& values) noexcept
    {
        WideSum sum;
        for (const auto v : values)
            sum.add (v);
        return sum;
    }
} // namespace

void check_bar_cover (const BeatMap& map, std::vector<MapProblem>& problems)
{
    const auto& beats = *map.beats;
    // Index of the first beat not yet covered by a bar. It moves on by each accepted bar's count,
    // so it is also where the next bar has to start.
    std::size_t cursor = 0;
    for (const auto& bar : *map.bars)
    {
        const std::string label = bar_label (bar);
        // Must come before the id test, which reads beats[cursor].
        if (cursor >= beats.size())
        {
            add_problem (problems, "V3", label + " comes after the last beat: there is no beat left for it.");
            return;
        }
        if (bar.startBeatId != beats[cursor].id)
        {
            add_problem (problems, "V3", label + " starts at beat " + std::to_string (bar.startBeatId)
                                             + ", but the next beat not yet in a bar is beat " + std::to_string (beats[cursor].id)
                                             + ". Bars must be in time order and cover the beats without gaps or overlaps.");
            // Once a bar starts at the wrong beat, the cursor says nothing about the bars after
            // it, so the walk ends with one problem instead of a chain of them.
            return;
        }
        const std::size_t left = beats.size() - cursor;
        // A negative count is taken as 0 here: the bar covers no beats and the cursor stays put.
        // check_bar_shapes reports the count itself.
        const auto count = static_cast<std::uint64_t> (std::max<std::int64_t> (bar.beatCount, 0));
        // Comparing with the beats left, not adding to the cursor first, keeps a huge count from
        // wrapping around.
        if (count > left)
        {
            add_problem (problems, "V3", label + " has beatCount " + std::to_string (bar.beatCount) + ", but only "
                                             + std::to_string (left) + " beats are left.");
            return;
        }
        // Starts one past the cursor because the bar's first beat may carry the flag: with cursor
        // 4 and count 4, beats at 5, 6 and 7 are tested.
        for (std::size_t i = cursor + 1; i < cursor + count; ++i)
            if (beats[i].has_flag ("segment-start"))
                add_problem (problems, "V3", "Beat " + std::to_string (beats[i].id)
                                                 + " is flagged segment-start but lies inside bar " + std::to_string (bar.id)
                                                 + ". A segment can only start at the first beat of a bar.");
        cursor += count;
    }
    // Reached when no bar broke the walk; a map with beats but no bars ends up here too, with the
    // cursor still at 0.
    if (cursor < beats.size())
        add_problem (problems, "V3", std::to_string (beats.size() - cursor) + " beats from beat " + std::to_string (beats[cursor].id)
                                         + " on are in no bar. Every beat must be in exactly one bar.");
}

void check_bar_shapes (const BeatMap& map, std::vector<MapProblem>& problems)
{
    for (const auto& bar : *map.bars)
    {
        const std::string label = bar_label (bar);
        const std::string count = std::to_string (bar.beatCount);
        const std::string lengths = whole_list_text (bar.beatLengths);

        if (bar.beatCount < 1)
            add_problem (problems, "V4", label + " has beatCount " + count + "; at least 1 needed.");
        // The sign is tested before the cast, which would turn -1 into the largest unsigned value.
        // A count of 0 with no lengths passes this test and is caught by the one above.
        if (bar.beatCount < 0 || static_cast<std::uint64_t> (bar.beatCount) != bar.beatLengths.size())
            add_problem (problems, "V4", label + " has beatCount " + count + " but " + std::to_string (bar.beatLengths.size())
                                             + " beat lengths. The two must be equal.");
        if (std::any_of (bar.beatLengths.begin(), bar.beatLengths.end(), [] (std::int64_t l) { return l < 1; }))
            add_problem (problems, "V4", label + " has beat lengths " + lengths + "; each must be a whole number of 1 or more.");
        if (! is_allowed_den (bar.den))
            add_problem (problems, "V4", label + " has denominator " + std::to_string (bar.den) + "; it must be 1, 2, 4, 8 or 16.");

        const WideSum sum = exact_sum (bar.beatLengths);
        const std::string num = std::to_string (bar.num);
        const std::string meter = num + "/" + std::to_string (bar.den);
        // A value other than "none" counts as partial. In 4/4, lengths 1, 1, 1, 1 sum to 4 and
        // suit a complete bar; a pickup may reach 3 at most.
        if (bar.partial == "none")
        {
            if (sum.compare (bar.num) != 0)
                add_problem (problems, "V5", label + " is a complete bar of " + meter + ", but its beat lengths " + lengths
                                                 + " sum to " + sum.to_text() + ", not " + num + ".");
        }
        else if (sum.compare (bar.num) >= 0)
            add_problem (problems, "V5", label + " is marked '" + bar.partial + "' (a partial bar) of " + meter
                                             + ", but its beat lengths " + lengths + " sum to " + sum.to_text()
                                             + ". A partial bar must sum to less than " + num + ".");

        if (bar.grouping)
        {
            const auto& grouping = *bar.grouping;
            const bool positive = std::all_of (grouping.begin(), grouping.end(), [] (std::int64_t g) { return g >= 1; });
            // The sum alone is not enough: 5 and -1 add up to 4 but are refused in a bar of
            // numerator 4. An empty grouping sums to 0, so it fails for a positive numerator.
            if (! positive || exact_sum (grouping).compare (bar.num) != 0)
                add_problem (problems, "V6", label + " has grouping " + whole_list_text (grouping)
                                                 + "; it must be positive whole numbers that sum to the numerator " + num + ".");
        }
    }
}

void check_partial_bars (const Grid& grid, std::vector<MapProblem>& problems)
{
    const auto& bars = *grid.map->bars;
    for (std::uint64_t k = 0; k < bars.size(); ++k)
    {
        // bar_segment must hold an entry for each bar of the grid's map, in the same order, as k
        // indexes both.
        const auto& segment = grid.segments[grid.bar_segment[k]];
        // first_bar and last_bar are positions in the bar list, not bar ids. In a segment of a
        // single bar the two are equal, so that bar may be marked either way.
        if (bars[k].partial == "pickup" && k != segment.first_bar)
            add_problem (problems, "V7", bar_label (bars[k]) + " is marked 'pickup' but is not the first bar of its segment.");
        if (bars[k].partial == "final" && k != segment.last_bar)
            add_problem (problems, "V7", bar_label (bars[k]) + " is marked 'final' but is not the last bar of its segment.");
    }
}

} // namespace velmora
