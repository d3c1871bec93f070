#pragma once

// Putting a run of elements in place of another in a vector, as the marker list and the
// editor's lists do after an edit changed a few of their thousands.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace velmora
{

/** Puts the elements of `with` (moved from) in place of items [from, to), moving the items after
    them once at most. */
template <typename T>
void replace_range (std::vector<T>& items, std::size_t from, std::size_t to, std::vector<T>& with)
{
    const auto at = [&items] (std::size_t i) { return items.begin() + static_cast<std::ptrdiff_t> (i); };
    const std::size_t common = std::min (with.size(), to - from);
    const auto rest = with.begin() + static_cast<std::ptrdiff_t> (common);
    std::move (with.begin(), rest, at (from));
    if (common < to - from)
        items.erase (at (from + common), at (to));
    else
        items.insert (at (to), std::make_move_iterator (rest), std::make_move_iterator (with.end()));
}

} // namespace velmora
