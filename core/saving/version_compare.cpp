/*
 * Builds the list of sentences that tells a user how two beat maps differ. compare_versions runs
 * one template over the cues and then over the sections, and both runs append to the same list, so
 * the order of the calls is the order of reading. The beats and bars add at most one line after
 * that. An empty list turns into one sentence of agreement, and the limit is applied last, to the
 * finished list.
 */
#include "core/saving/version_compare.h"

#include "core/text/clock_text.h"

#include <algorithm>
#include <optional>

namespace velmora
{
namespace
{

// Holds references, so both strings must outlive it; compare_versions fills it from its own
// parameters and uses it within that call.
struct Names
{
    const std::string& a;
    const std::string& b;
};

std::string quoted (const std::string& name)
{
    return name.empty() ? "(no name)" : "'" + name + "'";
}

std::string colour_text (const std::optional<std::string>& colour)
{
    return colour ? *colour : "no colour";
}

std::string clock (double t)
{
    return format_clock (t, 3);
}

// Markers and sections are compared alike: both have an id, a time, a name and a colour.
template <typename Items>
void compare_items (const Items& a, const Items& b, const std::string& kind, const Names& names, std::vector<std::string>& lines)
{
    using Item = typename Items::value_type;
    // Gives a pointer into the container, valid while that container is unchanged, or null when no
    // item has the id. If an id occurs twice, the first item is taken.
    const auto find_in = [] (const Items& items, std::int64_t id) -> const Item* {
        const auto it = std::find_if (items.begin(), items.end(), [id] (const Item& item) { return item.id == id; });
        return it == items.end() ? nullptr : &*it;
    };
    for (const Item& x : a)
    {
        const Item* y = find_in (b, x.id);
        if (y == nullptr)
        {
            lines.push_back (kind + " " + quoted (x.name) + " at " + clock (x.t) + " is only in " + names.a + ".");
            continue;
        }
        // The three checks are independent: an item that was both moved and renamed gives two
        // lines. Times are compared as exact doubles, not as the printed clock text.
        if (x.t != y->t)
            lines.push_back (kind + " " + quoted (x.name) + " is at " + clock (x.t) + " in " + names.a + " and at " + clock (y->t)
                             + " in " + names.b + ".");
        if (x.name != y->name)
            lines.push_back (kind + " at " + clock (x.t) + " is called " + quoted (x.name) + " in " + names.a + " and "
                             + quoted (y->name) + " in " + names.b + ".");
        if (x.colour != y->colour)
            lines.push_back (kind + " " + quoted (x.name) + " has " + colour_text (x.colour) + " in " + names.a + " and "
                             + colour_text (y->colour) + " in " + names.b + ".");
    }
    // Looks just for ids that a lacks, since items with a shared id were already compared in the
    // loop above.
    for (const Item& y : b)
        if (find_in (a, y.id) == nullptr)
            lines.push_back (kind + " " + quoted (y.name) + " at " + clock (y.t) + " is only in " + names.b + ".");
}

template <typename Element>
bool same_elements (const std::vector<Element>& a, const std::vector<Element>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const Element& x, const Element& y) { return x.to_json() == y.to_json(); });
}

bool same_grid (const BeatMap& a, const BeatMap& b)
{
    // Two maps that share the same beat and bar objects are equal without a walk through the
    // elements.
    if (a.beats == b.beats && a.bars == b.bars)
        return true;
    return same_elements (*a.beats, *b.beats) && same_elements (*a.bars, *b.bars);
}

} // namespace

std::vector<std::string> compare_versions (const BeatMap& a, const BeatMap& b, const std::string& nameA, const std::string& nameB,
                                           std::uint64_t limit)
{
    const Names names { nameA, nameB };
    std::vector<std::string> lines;
    compare_items (a.cues, b.cues, "Marker", names, lines);
    compare_items (a.sections, b.sections, "Section", names, lines);
    if (! same_grid (a, b))
        lines.push_back ("The beats or bars differ: " + std::to_string (a.beats->size()) + " beats in " + std::to_string (a.bars->size())
                         + " bars in " + nameA + ", " + std::to_string (b.beats->size()) + " beats in "
                         + std::to_string (b.bars->size()) + " bars in " + nameB + ".");
    if (lines.empty())
        return { "The two versions hold the same markers, sections, beats and bars." };
    // With limit 3 and 5 lines, more is 2 and the result has four lines: three differences and the
    // closing count. The count must be taken before the resize, which changes size().
    if (limit != 0 && lines.size() > limit)
    {
        const std::uint64_t more = lines.size() - limit;
        lines.resize (limit);
        lines.push_back ("... and " + std::to_string (more) + " more.");
    }
    return lines;
}

} // namespace velmora
