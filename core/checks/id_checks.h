#pragma once

// The id rules ("V1") of one kind of element: ids from 1, unique within the kind, and a next
// free id above every id in use. One function serves beats, bars, sections, cues and
// constraints; they are instantiated for those five records.

#include "core/checks/map_problem.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora
{

/** For each element in list order: "A <kind> has id <id>; ids start at 1." for an id of 0 or
    less, then "Two <kind>s have the same id <id>." for every element after the first with
    that id. */
template <typename List>
void check_ids (std::string_view kind, const List& elements, std::vector<MapProblem>& problems);

/** The next free id of a kind ("nextIds.<plural> ..."): a counter of 0 or less must be at
    least 1; otherwise it must be above the largest id in use (counted from 0). */
template <typename List>
void check_next_id (std::string_view plural, std::string_view kind, std::int64_t counter, const List& elements,
                    std::vector<MapProblem>& problems);

} // namespace velmora
