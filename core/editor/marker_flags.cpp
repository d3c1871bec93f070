/*
 * Walks the marker positions once from left to right and turns each run that rounds to one pixel
 * into one flag. A flag first takes the shape that fits between its own line and the next stack.
 * Only the final stack may swing to the other side of its line, and it measures that space from
 * the flag before it, so the flags have to be built in order.
 */
#include "core/editor/marker_flags.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

namespace
{
    constexpr double box_padding = 12.0;  // a full box is this much wider than its texts
    constexpr double label_gap = 5.0;     // between the name and the more label
    constexpr double free_before = 2.0;   // kept free before the next flag's line
    constexpr double least_cut = 34.0;    // the least room for a cut name without a more label
    constexpr double widest_stub = 7.0;

    struct Choice
    {
        std::int32_t kind = 2;
        double width = 0.0;
    };

    // kind 1 needs a name and room for at least least_room pixels; else a stub of what is there.
    Choice cut_or_stub (double name, double room, double least_room)
    {
        if (name > 0.0 && room >= least_room)
            return { 1, room };
        // Room can be zero or negative: stacks one pixel apart leave 1 - 2 = -1, which becomes a
        // stub 1 pixel wide. Room of 30 that is too little for a cut gives 7.
        return { 2, std::min (std::max (room, 1.0), widest_stub) };
    }

    double right_end (const MarkerFlag& flag) noexcept
    {
        return flag.left ? flag.x : flag.x + flag.width;
    }
} // namespace

std::string more_label (std::uint64_t n)
{
    return n > 0 ? "+" + std::to_string (n) : std::string();
}

std::vector<MarkerFlag> layout_flags (std::span<const double> xs, std::span<const double> widths, double width,
                                      std::span<const std::uint8_t> selected,
                                      const std::function<double (std::uint64_t)>& moreWidth)
{
    const std::size_t n = std::min (xs.size(), widths.size());
    std::vector<MarkerFlag> flags;
    std::size_t q = 0;
    while (q < n)
    {
        const double h = std::round (xs[q]);
        std::size_t e = q + 1;
        while (e < n && std::round (xs[e]) == h)
            ++e;

        MarkerFlag flag;
        flag.first = q;
        flag.x = h;
        flag.more = e - q - 1;
        flag.representative = q;
        for (std::size_t i = q; i < e && i < selected.size(); ++i)
            if (selected[i] != 0)
            {
                flag.representative = i;
                flag.selected = true;
                break;
            }

        const double name = widths[flag.representative];
        const double more = flag.more > 0 && moreWidth ? moreWidth (flag.more) : 0.0;
        const double texts = name + more + (name > 0.0 && more > 0.0 ? label_gap : 0.0);
        const double full = texts > 0.0 ? texts + box_padding : 0.0;
        // A cut shortens the name only, so the more label and the padding must still fit whole.
        const double least_room = more > 0.0 ? more + box_padding : least_cut;

        const double room = (e < n ? std::round (xs[e]) - free_before : width) - h;
        Choice choice = full > 0.0 && room >= full ? Choice { 0, full } : cut_or_stub (name, room, least_room);

        if (e == n && choice.kind != 0 && (full > 0.0 || choice.width < widest_stub))
        {
            // A box on the left must stay clear of the previous flag, or of pixel 0 when there is
            // none.
            const double start = flags.empty() ? 0.0 : right_end (flags.back()) + free_before;
            const double room_left = h - start;
            if (full > 0.0 && room_left >= full)
            {
                choice = { 0, full };
                flag.left = true;
            }
            else
            {
                const Choice left = cut_or_stub (name, room_left, least_room);
                // Only a stub gives way to a left cut or a wider left stub; a name already cut on
                // the right stays there.
                if (choice.kind == 2 && (left.kind == 1 || left.width > choice.width))
                {
                    choice = left;
                    flag.left = true;
                }
            }
        }

        flag.kind = choice.kind;
        flag.width = choice.width;
        flags.push_back (flag);
        q = e;
    }
    return flags;
}

} // namespace velmora
