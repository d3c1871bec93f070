#include "core/export/bars_csv.h"

#include "core/beatmap/beat_map.h"
#include "core/export/export_grid.h"

#include <algorithm>

namespace velmora
{

std::vector<ReaperRow> bar_rows (const ExportGrid& grid, const BeatMap& map)
{
    std::vector<const Section*> sections;
    sections.reserve (map.sections.size());
    for (const Section& section : map.sections)
        sections.push_back (&section);
    std::stable_sort (sections.begin(), sections.end(), [] (const Section* a, const Section* b) { return a->t < b->t; });

    std::vector<ReaperRow> regions;
    std::vector<const Section*> too_short;
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        const Section& section = *sections[i];
        const double u = std::max (0.0, grid.offset + section.t);
        const double v = i + 1 < sections.size() ? grid.offset + sections[i + 1]->t : grid.end;
        if (u < v)
            regions.push_back ({ true, 0, section.name, u, v, csv_colour (section.colour) });
        else if (grid.offset + section.t >= 0.0)
            too_short.push_back (&section);
        // Otherwise the section lies wholly before the timeline: as a marker it would be
        // clamped to 0 and stand where it never was, so it is left out.
    }
    for (const GridGap& gap : grid.gaps)
        regions.push_back ({ true, 0, "gap", gap.start, gap.end, "" });
    std::stable_sort (regions.begin(), regions.end(), [] (const ReaperRow& a, const ReaperRow& b) { return a.start < b.start; });
    for (std::size_t i = 0; i < regions.size(); ++i)
        regions[i].number = static_cast<std::int64_t> (i + 1);

    std::vector<ReaperRow> rows = std::move (regions);
    for (std::size_t i = 0; i < grid.bars.size(); ++i)
    {
        const ExportBar& bar = grid.bars[i];
        if (bar.kind != ExportBarKind::bar)
            continue;
        // The first bar may have been stretched back to 0; its marker stays at the true downbeat.
        const double start = bar.start + (i == 0 ? grid.firstBarLead : 0.0);
        rows.push_back ({ false, bar.number, "Bar " + std::to_string (bar.number), start, std::nullopt, "" });
    }
    auto next = static_cast<std::int64_t> (grid.bars.size());
    for (const Section* section : too_short)
        rows.push_back ({ false, ++next, section->name, grid.offset + section->t, std::nullopt, csv_colour (section->colour) });
    return rows;
}

std::string bars_csv (const BeatMap& map, std::optional<double> offset)
{
    return reaper_csv_text (bar_rows (export_grid (map, offset, 255), map));
}

} // namespace velmora
