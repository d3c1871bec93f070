/*
 * Builds the whole song view from a beat map, each step leaning on the ones before it.
 * make_song_view first gives the view its map and the beats, then bars renumber those beats and
 * tally complete bars, and meter runs copy start times and shown numbers from the finished bars.
 * Tempo and lanes follow, and the text rows come last because they read the lists and counts. A
 * SummaryFacts object travels alongside, carrying what the rows need but the view does not keep.
 */
#include "core/songview/song_view.h"

#include "core/decoder/map_queries.h"
#include "core/editing/correction_facts.h"
#include "core/export/bar_numbers.h"
#include "core/grid/grid.h"
#include "core/hits/lane_names.h"
#include "core/hits/stored_lane_params.h"
#include "core/songview/summary_rows.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <unordered_set>
#include <utility>

namespace velmora
{

namespace
{

// Both bars and meter runs are labelled here, so a change of grouping or swing alone also starts a
// new run. Seven eighths grouped 2, 2, 3 give "7/8 (2+2+3)", with " swung" after it when that
// applies.
std::string signature_label (const Bar& bar)
{
    std::string label = std::to_string (bar.num) + "/" + std::to_string (bar.den);
    if (bar.grouping)
    {
        label += " (";
        for (std::size_t i = 0; i < bar.grouping->size(); ++i)
            label += (i > 0 ? "+" : "") + std::to_string ((*bar.grouping)[i]);
        label += ")";
    }
    if (bar.subdiv == "swung")
        label += " swung";
    return label;
}

std::string lane_label (std::string_view name)
{
    return name == full_mix_lane ? std::string ("Full mix") : hit_lane_name (name);
}

BeatKind kind_of (const Beat& beat)
{
    // Tested first, so a beat that is both bridged and filled counts once, as bridged, and the two
    // tallies never overlap.
    if (beat.has_flag ("bridged"))
        return BeatKind::Bridged;
    return beat.src == "fill" ? BeatKind::Fill : BeatKind::Plain;
}

void add_beats (const BeatMap& map, SongView& view)
{
    view.beats.reserve (map.beats->size());
    for (const Beat& beat : *map.beats)
    {
        ViewBeat b;
        b.t = beat.t;
        // A provisional number, the beat's place in the song from 1. add_bars replaces it for
        // beats inside a bar; beats in no bar keep it.
        b.number = static_cast<std::uint32_t> (view.beats.size() + 1);
        b.kind = kind_of (beat);
        view.bridgedBeats += b.kind == BeatKind::Bridged ? 1u : 0u;
        view.filledBeats += b.kind == BeatKind::Fill ? 1u : 0u;
        view.beats.push_back (b);
    }
}

// Bars, the displayed beat numbers and downbeats, and the tally of complete bars.
void add_bars (const BeatMap& map, const Grid& grid, SongView& view, SummaryFacts& facts)
{
    // Must already hold one number per bar, as it is indexed by bar below.
    const std::vector<std::int64_t>& numbers = facts.barNumbers;
    const std::vector<std::uint8_t> uncertain = uncertain_bars (map);
    const std::vector<RelevelFlags> relevel = relevelled_spans (map);
    const std::vector<bool> user_tempo = bars_in_user_tempo (map);
    const auto& bars = *map.bars;
    view.bars.reserve (bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i)
    {
        const Bar& bar = bars[i];
        ViewBar v;
        v.start = grid.bar_start (i);
        v.end = grid.bar_end (i);
        v.number = numbers[i];
        v.label = signature_label (bar);
        if (bar.partial != "none")
            v.label += " (" + bar.partial + ", " + std::to_string (bar.beatCount) + " of " + std::to_string (bar.num) + ")";
        // v is not pushed yet, so back() is the bar before, and the test for i == 0 keeps back()
        // off an empty list. The partial suffix counts: a full 4/4 bar after a 4/4 pickup shows
        // its label again.
        v.showLabel = i == 0 || v.label != view.bars.back().label;
        v.uncertain = i < uncertain.size() && uncertain[i] != 0;
        v.regridded = bar.has_flag ("regridded");
        v.relevelled = relevel[i].relevelled;
        v.relevelledInRange = relevel[i].relevelledInRange;
        v.relevelledWithPin = relevel[i].relevelledWithPin;
        v.userTempo = user_tempo[i];
        v.conf = bar.conf;
        v.firstBeat = grid.bar_first_beat[i];
        v.beatCount = static_cast<std::uint64_t> (bar.beatCount);
        v.pickup = bar.partial == "pickup";
        view.uncertainBars += v.uncertain ? 1u : 0u;
        if (bar.partial == "none")
            ++facts.completeBars[v.beatCount];

        const std::int64_t shift = pickup_beat_shift (bar);
        // The second condition ends the loop at the last beat of the view, whatever the bar's own
        // count says.
        for (std::uint64_t j = 0; j < v.beatCount && v.firstBeat + j < view.beats.size(); ++j)
        {
            ViewBeat& beat = view.beats[v.firstBeat + j];
            beat.downbeat = j == 0 && ! v.pickup;
            // A one-beat pickup in 4/4 has shift 3, so j = 0 gives 0 + 1 + 3 = beat 4. Other bars
            // have shift 0 and count from 1.
            beat.number = static_cast<std::uint32_t> (static_cast<std::int64_t> (j) + 1 + shift);
        }
        view.bars.push_back (std::move (v));
    }
}

// A new run starts at a change of signature and at the start of every grid segment.
void add_meter_runs (const BeatMap& map, SongView& view)
{
    // Bars name their first beat by id, not by index, so segment starts are collected as ids.
    std::unordered_set<std::int64_t> segment_starts;
    if (! map.beats->empty())
        segment_starts.insert (map.beats->front().id);
    for (const Beat& beat : *map.beats)
        if (beat.has_flag ("segment-start"))
            segment_starts.insert (beat.id);

    const auto& bars = *map.bars;
    for (std::size_t i = 0; i < bars.size(); ++i)
    {
        std::string label = signature_label (bars[i]);
        const ViewBar& bar = view.bars[i];
        // The label here lacks the partial suffix, so a pickup and the full bars after it can
        // share one run. A run's certainty comes from its first bar and later bars do not alter
        // it.
        if (view.meterRuns.empty() || view.meterRuns.back().label != label || segment_starts.contains (bars[i].startBeatId))
            view.meterRuns.push_back ({ bar.start, bar.number, bar.number, std::move (label), bars[i].sigConf != "low" });
        else
            view.meterRuns.back().lastBar = bar.number;
    }
}

void add_lanes (const BeatMap& map, SongView& view)
{
    const Lanes& lanes = *map.lanes;
    view.lanes.reserve (lanes.hits.size());
    for (const LaneHits& lane : lanes.hits)
        view.lanes.push_back ({ lane.name, lane_label (lane.name), lane.t, lane.strength, lane.salience });
    if (lanes.runs.empty())
        return;
    // A fill goes to the first lane of its run's name; view lane i is lane i of the map.
    const LaneIndex index (lanes);
    // Runs naming a lane without hits in the map are left out.
    for (const Run& run : lanes.runs)
        if (const auto found = index.position (run.lane))
            view.fills.push_back ({ static_cast<std::int64_t> (*found), run.t0, run.t1, run.count, run.salience });
}

} // namespace

std::int64_t pickup_beat_shift (const Bar& bar) noexcept
{
    // A pickup at least as long as its meter would shift its beats below 1: left unshifted.
    if (bar.partial != "pickup" || bar.num <= bar.beatCount)
        return 0;
    // A bar without listed beat lengths passes as unit beats. With any longer beat, places in the
    // bar no longer match meter units, so no shift applies.
    const bool unit_beats = std::all_of (bar.beatLengths.begin(), bar.beatLengths.end(), [] (std::int64_t l) { return l == 1; });
    return unit_beats ? bar.num - bar.beatCount : 0;
}

std::shared_ptr<const SongView> make_song_view (std::shared_ptr<const BeatMap> map, std::string_view songName,
                                                std::string_view shownBy)
{
    assert (map != nullptr);
    auto view = std::make_shared<SongView>();
    // The parameter is empty after this move; everything below reads the map through m.
    view->map = std::move (map);
    const BeatMap& m = *view->map;
    view->durationSec = m.source.durationSec;
    view->defaultHitLevel = default_hit_level (*m.lanes);
    view->flagThreshold = flag_threshold (m);

    SummaryFacts facts { songName, shownBy, {}, {} };
    add_beats (m, *view);
    // Without bars no grid is built, and the view has neither bars nor meter runs.
    if (! m.bars->empty())
    {
        const Grid grid (m);
        facts.barNumbers = display_bar_numbers (m);
        add_bars (m, grid, *view, facts);
        add_meter_runs (m, *view);
    }
    for (const TempoSegment& segment : m.tempo->segments)
        view->tempo.push_back ({ segment.t0, segment.t1, segment.bpm });
    add_lanes (m, *view);
    view->rows = summary_rows (*view, facts);
    return view;
}

} // namespace velmora
