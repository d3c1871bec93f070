/*
 * Checks the ids of a list of map elements, and the counter that gives the next free id, by adding
 * V1 problems to the caller's list. The two templates keep nothing between calls and can run in
 * either order. Their bodies live here and not in the header, so other code can link only against
 * the element lists instantiated at the end.
 */
#include "core/checks/id_checks.h"

#include "core/beatmap/bar.h"
#include "core/beatmap/beat.h"
#include "core/beatmap/constraint.h"
#include "core/beatmap/cue.h"
#include "core/beatmap/section.h"

#include <algorithm>
#include <set>
#include <string>

namespace velmora
{

namespace
{
    constexpr std::string_view code = "V1";
} // namespace

template <typename List>
void check_ids (std::string_view kind, const List& elements, std::vector<MapProblem>& problems)
{
    // A map holds thousands of elements and seldom a repeated id: a sorted copy of the ids shows
    // whether any repeats, and only then is each one looked for among those before it.
    std::vector<std::int64_t> ids;
    ids.reserve (elements.size());
    for (const auto& element : elements)
        ids.push_back (element.id);
    // Ids already in order skip the sort; either way equal ids end up side by side, which
    // adjacent_find needs.
    if (! std::is_sorted (ids.begin(), ids.end()))
        std::sort (ids.begin(), ids.end());
    const bool repeats = std::adjacent_find (ids.begin(), ids.end()) != ids.end();

    std::set<std::int64_t> seen;
    for (const auto& element : elements)
    {
        if (element.id <= 0)
            add_problem (problems, code, "A " + std::string (kind) + " has id " + std::to_string (element.id) + "; ids start at 1.");
        // Without a repeat the test stops at the flag and the set stays empty. With ids 3, 1, 3
        // the third element fails to insert and is reported.
        if (repeats && ! seen.insert (element.id).second)
            add_problem (problems, code, "Two " + std::string (kind) + "s have the same id " + std::to_string (element.id) + ".");
    }
}

template <typename List>
void check_next_id (std::string_view plural, std::string_view kind, std::int64_t counter, const List& elements,
                    std::vector<MapProblem>& problems)
{
    const std::string head = "nextIds." + std::string (plural) + " is " + std::to_string (counter);
    if (counter <= 0)
    {
        add_problem (problems, code, head + "; it must be at least 1.");
        return;
    }
    // Starting from 0 lets an empty list accept a counter of 1. With 5 as the largest id, a
    // counter of 5 is a problem and 6 is not.
    std::int64_t largest = 0;
    for (const auto& element : elements)
        largest = std::max (largest, element.id);
    if (counter <= largest)
        add_problem (problems, code, head + ", but a " + std::string (kind) + " has id " + std::to_string (largest)
                                         + ". The next id must be above every id in use.");
}

// The five kinds of element that carry ids.
template void check_ids (std::string_view, const std::vector<Beat>&, std::vector<MapProblem>&);
template void check_ids (std::string_view, const std::vector<Bar>&, std::vector<MapProblem>&);
template void check_ids (std::string_view, const std::vector<Section>&, std::vector<MapProblem>&);
// Cues come in their own list type; the template asks only for size(), iteration and an id on each
// element.
template void check_ids (std::string_view, const MapCues&, std::vector<MapProblem>&);
template void check_ids (std::string_view, const std::vector<Constraint>&, std::vector<MapProblem>&);
template void check_next_id (std::string_view, std::string_view, std::int64_t, const std::vector<Beat>&, std::vector<MapProblem>&);
template void check_next_id (std::string_view, std::string_view, std::int64_t, const std::vector<Bar>&, std::vector<MapProblem>&);
template void check_next_id (std::string_view, std::string_view, std::int64_t, const std::vector<Section>&, std::vector<MapProblem>&);
template void check_next_id (std::string_view, std::string_view, std::int64_t, const MapCues&, std::vector<MapProblem>&);
template void check_next_id (std::string_view, std::string_view, std::int64_t, const std::vector<Constraint>&, std::vector<MapProblem>&);

} // namespace velmora
