/*
 * Builds the REAPER marker rows and their CSV text: section regions first, then the user's cues in
 * time order. Everything is shifted by the project offset; regions are cut at project time 0,
 * while cues before it are left out and their ids reported. Unless the caller sets a first number,
 * one is chosen above the numbers of the hit markers, which themselves begin above the bar
 * markers.
 */
#include "core/export/markers_csv.h"

#include "core/beatmap/beat_map.h"
#include "core/export/export_error.h"
#include "core/export/export_grid.h"
#include "core/export/marker_numbers.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

namespace
{
    /** The first number above every number the hits CSV can use, in steps of ten thousand. */
    std::int64_t automatic_first_number (const BeatMap& map, double offset)
    {
        std::int64_t hits = 0;
        for (const LaneHits& lane : map.lanes->hits)
            hits += static_cast<std::int64_t> (lane.t.size());
        // The last hit number, with no hits counted as one so that the result does not fall below
        // the base. From base 1001, 8999 hits end at 9999 and give 10001, while 9000 end at 10000
        // and give 20001.
        const std::int64_t highest = hit_number_base (map, offset) + std::max<std::int64_t> (1, hits) - 1;
        return highest / 10000 * 10000 + 10001;
    }

    /** The song's end for the last section region: the grid's end, or the source's duration
        when there is no grid. */
    double song_end (const BeatMap& map, double offset)
    {
        try
        {
            return export_grid (map, offset, 255).end;
        }
        catch (const ExportError&)
        {
            return offset + map.source.durationSec;
        }
    }

    std::vector<ReaperRow> section_regions (const BeatMap& map, double offset)
    {
        std::vector<const Section*> sections;
        sections.reserve (map.sections.size());
        for (const Section& section : map.sections)
            sections.push_back (&section);
        // Each region ends where the next section starts, so the sections must be in time order;
        // those at equal times keep the map's order.
        std::stable_sort (sections.begin(), sections.end(), [] (const Section* a, const Section* b) { return a->t < b->t; });

        const double e = song_end (map, offset);
        std::vector<ReaperRow> regions;
        for (std::size_t i = 0; i < sections.size(); ++i)
        {
            const Section& section = *sections[i];
            // A section that begins before project time 0 is cut, not dropped: with an offset of
            // -5, sections at 2 and 10 make the first region run from 0 to 5.
            const double u = std::max (0.0, offset + section.t);
            double v = offset + map.source.durationSec;
            if (i + 1 < sections.size())
                v = offset + sections[i + 1]->t;
            else if (e > u)
                v = e;
            // Skips regions without length, such as the earlier of two sections at the same time
            // or one that ends before time 0. Numbers come from the regions kept, so they run from
            // 1 without gaps.
            if (v > u)
                regions.push_back ({ true, static_cast<std::int64_t> (regions.size() + 1), section.name, u, v, csv_colour (section.colour) });
        }
        return regions;
    }
} // namespace

MarkersCsv markers_csv (const BeatMap& map, const MarkersCsvOptions& options)
{
    const double offset = options.offset.value_or (map.source.projectOffsetSec);
    if (! std::isfinite (offset))
        throw ExportError ("The project offset must be a number of seconds.");
    // Zero passes this check because it asks for the automatic number.
    if (options.firstNumber < 0)
        throw ExportError ("The first marker number cannot be below 1.");

    MarkersCsv out;
    out.firstNumber = options.firstNumber == 0 ? automatic_first_number (map, offset) : options.firstNumber;
    if (options.sectionsAsRegions && ! map.sections.empty())
        out.rows = section_regions (map, offset);
    // Taken before any cue is added, while the rows are still regions only.
    out.regionCount = static_cast<std::int64_t> (out.rows.size());

    std::vector<const Cue*> cues;
    cues.reserve (map.cues.size());
    for (const Cue& cue : map.cues)
        cues.push_back (&cue);
    std::stable_sort (cues.begin(), cues.end(), [] (const Cue* a, const Cue* b) { return a->t != b->t ? a->t < b->t : a->id < b->id; });
    for (const Cue* cue : cues)
    {
        const double t = offset + cue->t;
        if (t < 0.0)
        {
            out.leftOut.push_back (cue->id);
            continue;
        }
        // In time order the count of markers already written is used, so neither regions nor
        // left-out cues make a gap. By id, a number stays the same when other markers come or go,
        // as long as the first number does: id 3 from 10001 is 10003.
        const std::int64_t number = options.timeOrder ? number_in_order (out.firstNumber, out.markerCount, cue->id)
                                                      : number_from_id (cue->id, out.firstNumber);
        out.rows.push_back ({ false, number, cue->name, t, std::nullopt, csv_colour (cue->colour) });
        ++out.markerCount;
    }
    out.text = reaper_csv_text (out.rows);
    return out;
}

} // namespace velmora
