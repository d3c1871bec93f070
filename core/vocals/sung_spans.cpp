/*
 * Finds the places where long silences meet singing. Passages are first merged into spans, and
 * only then is each span measured and its start and end tested against the silence beside it. The
 * merging looks at the last span alone, so the passages must come in ascending order of start.
 */
#include "core/vocals/sung_spans.h"

#include "core/beatmap/vocals.h"

#include <algorithm>

namespace velmora
{

namespace
{
    struct Span
    {
        double start = 0.0;
        double end = 0.0;
    };

    double nearest_snap (const std::vector<double>& snaps, double x)
    {
        if (snaps.empty())
            return x;
        const auto later = std::lower_bound (snaps.begin(), snaps.end(), x);
        if (later == snaps.begin())
            return *later;
        if (later == snaps.end())
            return snaps.back();
        const double earlier = *std::prev (later);
        return *later - x < x - earlier ? *later : earlier;
    }
} // namespace

std::vector<SungEdge> sung_spans (const std::vector<VocalPassage>& passages, double unit, double song_start, double song_end,
                                  const std::vector<double>& snaps)
{
    std::vector<SungEdge> edges;
    if (passages.empty() || ! (unit > 0.0))
        return edges;

    std::vector<Span> spans;
    for (const VocalPassage& passage : passages)
    {
        // The max keeps a passage that ends inside the span from shortening it. With unit 2,
        // passages 10-12 and 19-25 are 7 apart, under 8, and become 10-25.
        if (! spans.empty() && 4.0 * unit > passage.t0 - spans.back().end)
            spans.back().end = std::max (spans.back().end, passage.t1);
        else
            spans.push_back ({ passage.t0, passage.t1 });
    }

    for (std::size_t i = 0; i < spans.size(); ++i)
    {
        const Span& span = spans[i];
        // A short span gives no edges, but it still counts in i and still ends its neighbours'
        // silence.
        if (span.end - span.start < 2.0 * unit)
            continue;
        const double before = span.start - (i > 0 ? spans[i - 1].end : song_start);
        const double after = (i + 1 < spans.size() ? spans[i + 1].start : song_end) - span.end;
        if (before >= 4.0 * unit)
            edges.push_back ({ nearest_snap (snaps, span.start), span.start, true, before, i });
        if (after >= 4.0 * unit)
            edges.push_back ({ nearest_snap (snaps, span.end), span.end, false, after, i });
    }
    return edges;
}

} // namespace velmora
