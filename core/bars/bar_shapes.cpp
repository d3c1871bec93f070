/*
 * Gives each decoded bar its written shape in two passes. The first collects whole bars into
 * groups and stores one shape for all bars of a group; the second cuts a neighbour's shape for
 * pickups and final bars, so it needs the first pass finished. The shapes vector, indexed like the
 * bars, carries results between them.
 */
#include "core/bars/bar_shape.h"

#include "core/bars/bar_decoding.h"
#include "core/beats/bar_segments.h"
#include "core/params/decoder_params.h"
#include "core/threads/shared_work.h"

#include <algorithm>
#include <stdexcept>

namespace velmora
{

namespace
{
    /** Bars (by index) that share one shape: runs of one meter in one segment. */
    struct Group
    {
        std::int64_t segment = 0;
        std::int32_t meter = 0;
        std::vector<std::size_t> bars;
    };
} // namespace

BarShape plain_shape (std::int64_t m)
{
    BarShape shape;
    shape.num = m;
    shape.den = 4;
    // Cast to size_t, a negative count would become huge, so it is raised to 0 first.
    shape.beatLengths.assign (static_cast<std::size_t> (std::max<std::int64_t> (m, 0)), 1);
    return shape;
}

BarShape partial_shape (const BarShape& full, std::int64_t v, std::int32_t partial)
{
    BarShape shape = full;
    const auto size = static_cast<std::int64_t> (full.beatLengths.size());
    // Asking for more beats than the shape has keeps them all, and a negative v keeps none.
    const auto kept = std::clamp<std::int64_t> (v, 0, size);
    // From lengths 3, 2, 2 with v = 2, a pickup keeps 2, 2 and a final bar 3, 2. The signature and
    // grouping are not cut.
    if (partial == 1)
        shape.beatLengths.erase (shape.beatLengths.begin(), shape.beatLengths.begin() + (size - kept));
    else
        shape.beatLengths.resize (static_cast<std::size_t> (kept));
    return shape;
}

std::vector<BarShape> bar_shapes (const std::vector<StageBBar>& bars, const std::vector<BarSegment>& segments,
                                  const DecoderParams& params, const OnsetCodes& full, const OnsetCodes& low,
                                  unsigned threads)
{
    for (const auto& bar : bars)
        if (bar.segment < 0 || static_cast<std::size_t> (bar.segment) >= segments.size())
            throw std::out_of_range ("bar_shapes: a bar lies in a segment that does not exist.");

    // Sized up front, so the tasks below fill existing elements and the vector never moves.
    std::vector<std::optional<BarShape>> shapes (bars.size());
    std::vector<Group> groups;
    for (std::size_t k = 0; k < bars.size();)
    {
        if (bars[k].partial != 0)
        {
            ++k;
            continue;
        }
        std::size_t end = k + 1;
        while (end < bars.size() && bars[end].partial == 0 && bars[end].segment == bars[k].segment
               && bars[end].meter == bars[k].meter)
            ++end;

        if (params.lone_bar_plain == 1 && end == k + 1)
            shapes[k] = plain_shape (bars[k].meter);
        else
        {
            // Lone bars never enter groups, so the last group is still the run before them. Meters
            // 4 4 3 4 4 give one group of four bars, while 4 4 3 3 4 4 give three groups.
            const bool joins = params.lone_bar_plain == 1 && ! groups.empty() && groups.back().segment == bars[k].segment
                               && groups.back().meter == bars[k].meter;
            if (! joins)
                groups.push_back ({ bars[k].segment, bars[k].meter, {} });
            for (std::size_t j = k; j < end; ++j)
                groups.back().bars.push_back (j);
        }
        k = end;
    }

    // Each group's shape depends on its own bars alone, so the groups may be shaped at once.
    share_work (
        groups.size(), threads,
        [&] (std::size_t g) {
            const auto& group = groups[g];
            const auto& segment = segments[static_cast<std::size_t> (group.segment)];
            std::vector<std::int64_t> starts;
            for (const auto k : group.bars)
                starts.push_back (bars[k].first_beat - segment.first);
            const auto shape = group_shape (segment, starts, group.meter, params, &full, &low);
            // A bar index belongs to one group only, so no two tasks write the same element.
            for (const auto k : group.bars)
                shapes[k] = shape;
        });

    for (std::size_t k = 0; k < bars.size(); ++k)
    {
        const auto& bar = bars[k];
        if (bar.partial == 0)
            continue;
        // A pickup looks forward to the bar it leads into, any other partial bar back to the one
        // before it.
        std::optional<std::size_t> neighbour;
        if (bar.partial == 1 && k + 1 < bars.size())
            neighbour = k + 1;
        else if (bar.partial != 1 && k > 0)
            neighbour = k - 1;

        const BarShape* model = nullptr;
        if (neighbour)
        {
            const auto& other = bars[*neighbour];
            const auto& shape = shapes[*neighbour];
            // The shape is borrowed only from a whole bar of the same segment with as many beats
            // as this bar's meter, and only if this bar is really shorter. Otherwise a plain shape
            // is cut instead.
            if (other.segment == bar.segment && other.partial == 0 && shape
                && static_cast<std::int64_t> (shape->beatLengths.size()) == bar.meter && bar.beat_count < bar.meter)
                model = &*shape;
        }
        shapes[k] = partial_shape (model != nullptr ? *model : plain_shape (bar.meter), bar.beat_count, bar.partial);
    }

    std::vector<BarShape> result;
    result.reserve (shapes.size());
    // Every element is set by now: whole bars as plain or through their group, partial bars in the
    // loop above.
    for (auto& shape : shapes)
        result.push_back (std::move (*shape));
    return result;
}

} // namespace velmora
