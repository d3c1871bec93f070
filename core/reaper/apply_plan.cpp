/*
 * Works out what an apply will write: the grid of bars at the item's place and rate, the tempo
 * points, the markers and a marker's native colour. grid_for_item comes first, because
 * tempo_points and planned_markers both read its grid. planned_markers also takes the map, which
 * must be the unscaled one, since it divides by the rate itself.
 */
#include "core/reaper/apply_map.h"

#include "core/beatmap/beat_map.h"
#include "core/export/export_error.h"
#include "core/export/reaper_csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmora::reaper
{
namespace
{

// REAPER's grid holds what the song's item plays: at rate r, song time t sounds at t / r.
BeatMap scaled_map (const BeatMap& map, double rate)
{
    // This copy still shares beats and tempo with the caller's map through pointers, so both are
    // copied out, scaled and put behind new pointers. Neither pointer may be null.
    BeatMap scaled = map;
    auto beats = *map.beats;
    for (auto& beat : beats)
        beat.t /= rate;
    scaled.beats = std::make_shared<const std::vector<Beat>> (std::move (beats));
    auto tempo = *map.tempo;
    for (auto& segment : tempo.segments)
    {
        segment.t0 /= rate;
        segment.t1 /= rate;
        segment.q /= rate;
        // Tempo grows as time shrinks, which keeps the beat count: 10 s at 120 bpm is 20 beats,
        // and at rate 2 it is 5 s at 240 bpm, still 20.
        segment.bpm *= rate;
    }
    scaled.tempo = std::make_shared<const Tempo> (std::move (tempo));
    for (auto& section : scaled.sections)
        section.t /= rate;
    for (auto& cue : scaled.cues)
        cue.t /= rate;
    return scaled;
}

/** "%.12g" read back, so the tempo REAPER gets is one a text of the tempo map can hold. */
double twelve_digits (double value)
{
    char text[40];
    const auto written = std::to_chars (text, text + sizeof (text), value, std::chars_format::general, 12);
    // 85.71428571428571 comes back as 85.7142857143; value itself stays if the text cannot be
    // read.
    double back = value;
    std::from_chars (text, written.ptr, back);
    return back;
}

} // namespace

ExportGrid grid_for_item (const BeatMap& map, const Placement& placement)
{
    const double rate = placement.rate;
    // Written as a negation so that NaN is refused too.
    if (! (rate > 0.0) || ! std::isfinite (rate))
        throw ExportError ("The item's play rate must be above 0.");
    if (rate == 1.0)
        return export_grid (map, placement.songZero, 255);
    return export_grid (scaled_map (map, rate), placement.songZero, 255);
}

std::vector<TempoPoint> tempo_points (const ExportGrid& grid)
{
    std::vector<TempoPoint> points;
    double last = 0.0;
    std::optional<std::pair<std::int64_t, std::int64_t>> signature;
    for (const auto& bar : grid.bars)
    {
        const int measure = static_cast<int> (bar.number - 1);
        for (std::size_t i = 0; i < bar.tempos.size(); ++i)
        {
            const auto& piece = bar.tempos[i];
            const double bpm = twelve_digits (60.0 / piece.secondsPerQuarter);
            const std::pair<std::int64_t, std::int64_t> meter { bar.num, bar.den };
            // An empty signature equals no meter, so the first piece of all falls through and
            // writes a full point.
            if (i > 0 || signature == meter)
            {
                // Compared with the last tempo written, not the last one seen, so tiny changes
                // cannot add up unnoticed. The zeros in the point mean no new meter.
                if (std::abs (bpm - last) > last * 1e-9)
                {
                    points.push_back ({ measure, piece.at, bpm, 0, 0 });
                    last = bpm;
                }
                continue;
            }
            // A new meter needs a point even at the same tempo: 4/4, 4/4, 3/4 at a steady 120 bpm
            // gives points at measures 0 and 2 only.
            points.push_back ({ measure, 0, bpm, static_cast<int> (bar.num), static_cast<int> (bar.den) });
            signature = meter;
            last = bpm;
        }
    }
    if (grid.finalMeter.has_value())
    {
        const std::pair<std::int64_t, std::int64_t> meter { grid.finalMeter->num, grid.finalMeter->den };
        // Measures count from 0, so bars.size() is the one after the last bar.
        if (signature != meter)
            points.push_back ({ static_cast<int> (grid.bars.size()), 0, last, static_cast<int> (meter.first),
                                static_cast<int> (meter.second) });
    }
    return points;
}

MarkerPlan planned_markers (const BeatMap& map, const ExportGrid& grid, const Placement& placement)
{
    const auto project_time = [&] (double t) { return t / placement.rate + placement.songZero; };
    MarkerPlan plan;

    std::vector<const Section*> sections;
    for (const auto& section : map.sections)
        sections.push_back (&section);
    // Sections at the same time keep the map's order; all but the last of them have no length and
    // become plain markers below.
    std::stable_sort (sections.begin(), sections.end(), [] (const Section* a, const Section* b) { return a->t < b->t; });
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        const double start = project_time (sections[i]->t);
        const double end = i + 1 < sections.size() ? project_time (sections[i + 1]->t) : grid.end;
        // REAPER would take a negative start as it is; nothing is written before the project.
        const double shown = std::max (0.0, start);
        // A section from -3 to 5 becomes a region from 0 to 5; one from -3 to -1 fits neither
        // branch and is dropped.
        if (end > shown)
            plan.markers.push_back ({ MarkerSource::section, true, shown, end, sections[i]->name, sections[i]->colour });
        else if (start >= 0.0)
            plan.markers.push_back ({ MarkerSource::section, false, start, 0.0, sections[i]->name, sections[i]->colour });
    }
    for (const auto& bar : grid.bars)
        if (bar.kind == ExportBarKind::gap)
            plan.markers.push_back ({ MarkerSource::gap, false, bar.start, 0.0, "gap", std::nullopt });
    for (const auto& cue : map.cues)
    {
        const double at = project_time (cue.t);
        if (at < 0.0)
            ++plan.leftOut;
        else
            plan.markers.push_back ({ MarkerSource::marker, false, at, 0.0, cue.name, cue.colour });
    }
    return plan;
}

int marker_colour (Project& project, const std::optional<std::string>& colour)
{
    // The REAPER CSVs' rule for a colour text, so that a colour is the same in both.
    const auto digits = csv_colour (colour);
    if (digits.empty())
        return 0;
    // The digits are hexadecimal with red first: FF8000 gives 255, 128, 0.
    unsigned value = 0;
    std::from_chars (digits.data(), digits.data() + digits.size(), value, 16);
    return project.native_colour ((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

} // namespace velmora::reaper
