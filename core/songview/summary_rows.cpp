/*
 * Turns a finished song view into the label and value texts of the facts panel. summary_rows fixes
 * the order and decides which rows appear, while the helpers each word one value and mostly rely
 * on their caller having checked that there is something to say. Counts and times come from the
 * view, and details it does not carry, such as vocals and engine, come from its map. Line breaks
 * inside a value separate its parts.
 */
#include "core/songview/summary_rows.h"

#include "core/editing/correction_facts.h"
#include "core/numbers/reference_numbers.h"
#include "core/text/clock_text.h"
#include "core/text/text_helpers.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace velmora
{

namespace
{

// Limits on what a single row lists; the remainder is given as a count, "and N more".
constexpr std::size_t shown_meter_runs = 12;
constexpr std::size_t shown_regrid_ranges = 8;
// Compared strictly: a sureness of exactly 0.4 is not called uncertain.
constexpr double uncertain_vocals_below = 0.4;

// Gives the total, then the complete bars by length. The tally is an ordered map, so 3-beat bars
// come before 4-beat ones. Partial bars are in the total but not in the tally, so the parts may
// add up to less.
std::string bars_value (const SongView& view, const SummaryFacts& facts)
{
    std::string value = std::to_string (view.bars.size());
    if (view.bars.empty())
        return value;
    value += "\n";
    // There are bars, but each is partial.
    if (facts.completeBars.empty())
        return value + "no complete bar";
    bool first = true;
    for (const auto& [beats, bars] : facts.completeBars)
    {
        value += (first ? "" : ", ") + std::to_string (bars) + " of " + count_text (beats, "beat", "beats");
        first = false;
    }
    return value;
}

// The higher middle value of the segments' tempos, one value a segment, unweighted.
std::string tempo_value (const SongView& view)
{
    if (view.tempo.empty())
        return "unknown";
    // Sorted as a copy, since the view's tempo list must stay in song order.
    std::vector<double> bpms;
    bpms.reserve (view.tempo.size());
    for (const ViewTempo& t : view.tempo)
        bpms.push_back (t.bpm);
    std::sort (bpms.begin(), bpms.end());
    // Four tempos 100, 120, 128 and 140 take index 4 / 2 = 2, so 128; three take index 1, the true
    // middle.
    return py_fixed (bpms[bpms.size() / 2], 1) + " BPM (median)";
}

// One line per run, up to the limit. A run of a single bar leaves out the "to" part. With 13 runs,
// 12 are listed and "and 1 more" follows.
std::string meter_runs_value (const std::vector<MeterRun>& runs)
{
    std::string value;
    for (std::size_t i = 0; i < runs.size() && i < shown_meter_runs; ++i)
    {
        const MeterRun& run = runs[i];
        value += (i > 0 ? "\n" : "") + run.label + "  from bar " + std::to_string (run.firstBar);
        if (run.lastBar != run.firstBar)
            value += " to " + std::to_string (run.lastBar);
        value += "  (" + format_clock (run.start, 1) + ")";
        if (! run.certain)
            value += "  uncertain";
    }
    if (runs.size() > shown_meter_runs)
        value += "\nand " + std::to_string (runs.size() - shown_meter_runs) + " more";
    return value;
}

std::string bars_to_check_value (const SongView& view)
{
    // A threshold is a confidence from 0 to 1; the clamp only keeps the rounding defined.
    const double percent = std::clamp (*view.flagThreshold * 100.0, -1e15, 1e15);
    return std::to_string (view.uncertainBars) + " of " + std::to_string (view.bars.size()) + " (confidence below "
        + std::to_string (std::llround (std::isnan (percent) ? 0.0 : percent)) + " %)";
}

// Read from the map because the view's bars do not carry this flag.
std::uint64_t count_corrected_bars (const BeatMap& map)
{
    return static_cast<std::uint64_t> (
        std::count_if (map.bars->begin(), map.bars->end(), [] (const Bar& bar) { return bar.has_flag ("forced-remainder"); }));
}

// Joins regridded bars into ranges: bars 5, 6, 7 and 10 become "bars 5 to 7 and 10". An empty
// result tells summary_rows to leave the row out.
std::string regridded_bars_text (const BeatMap& map, const SongView& view)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (std::size_t i = 0; i < map.bars->size() && i < view.bars.size(); ++i)
    {
        if (! (*map.bars)[i].has_flag ("regridded"))
            continue;
        const std::int64_t number = view.bars[i].number;
        // Neighbours are judged by the shown number, not the index, so a range never spans a jump
        // in the numbering.
        if (! ranges.empty() && number == ranges.back().second + 1)
            ranges.back().second = number;
        else
            ranges.emplace_back (number, number);
    }
    if (ranges.empty())
        return {};

    const bool all_shown = ranges.size() <= shown_regrid_ranges;
    const std::size_t shown = std::min (ranges.size(), shown_regrid_ranges);
    // Singular only for one range holding one bar.
    std::string text = ranges.size() == 1 && ranges[0].first == ranges[0].second ? "bar " : "bars ";
    for (std::size_t i = 0; i < shown; ++i)
    {
        // The last range is joined with "and" only when all are listed. With nine ranges, eight
        // are joined by commas and the "and" is kept for "and 1 more".
        if (i > 0)
            text += all_shown && i + 1 == shown ? " and " : ", ";
        text += std::to_string (ranges[i].first);
        if (ranges[i].second != ranges[i].first)
            text += " to " + std::to_string (ranges[i].second);
    }
    if (! all_shown)
        text += " and " + std::to_string (ranges.size() - shown_regrid_ranges) + " more";
    return text + ", fitted to the song's tempo";
}

std::string hits_value (const SongView& view)
{
    // Appended in place: a lane costs no string of its own beyond its lowered title.
    std::string value;
    for (std::size_t i = 0; i < view.lanes.size(); ++i)
    {
        if (i > 0)
            value += ", ";
        value += ascii_lower (view.lanes[i].title);
        value += ' ';
        value += std::to_string (view.lanes[i].times.size());
    }
    value += '\n';
    // The fill count is written even when there are no fills.
    value += count_text (view.fills.size(), "fill", "fills");
    return value;
}

std::string vocals_value (const BeatMap& map)
{
    const Vocals& vocals = *map.vocals;
    double sung = 0.0;
    for (const VocalPassage& passage : vocals.passages)
        sung += passage.t1 - passage.t0;
    const double duration = map.source.durationSec;
    // Passage lengths are summed in seconds: 60 s sung in a 240 s song is 25.0 %. A song without a
    // positive length gives 0 instead of a division by zero.
    const double share = duration > 0.0 ? 100.0 * sung / duration : 0.0;
    std::string value = py_fixed (share, 1) + " % of the song sung, in " + count_text (vocals.passages.size(), "passage", "passages");
    if (vocals.sure < uncertain_vocals_below)
        value += "\nUncertain: may be an instrument, not a voice (so no Vocals in / out)";
    return value;
}

// Puts the readable name in the value and the exact versions in the detail. Front ends other than
// the two tested here add no remark to the name.
SummaryRow analysed_with (const BeatMap& map)
{
    const Engine& engine = *map.engine;
    SummaryRow row { "Analysed with", engine.name == "libvelmora" ? std::string ("Velmora") : engine.name, {} };
    if (engine.frontendVer == "cfe2")
        row.value += " (fast analysis)";
    else if (engine.frontendVer == "cfe3")
        row.value += " (three passes)";

    row.detail = engine.name + " " + engine.version + "\ndecoder " + engine.paramsId;
    if (engine.modelId)
        row.detail += ", model " + *engine.modelId;
    row.detail += "\nfrontend " + engine.frontendVer + ", features " + engine.featuresVer;
    if (! map.source.decoder.empty())
        row.detail += "\nread by " + map.source.decoder;
    // Continues whichever line is last, so it follows the decoder's name when there is one.
    if (! map.source.timingVerified)
        row.detail += " (timing not verified)";
    return row;
}

} // namespace

std::vector<SummaryRow> summary_rows (const SongView& view, const SummaryFacts& facts)
{
    const BeatMap& map = *view.map;
    std::vector<SummaryRow> rows;
    const auto add = [&rows] (std::string label, std::string value) { rows.push_back ({ std::move (label), std::move (value), {} }); };

    add ("Song", make_valid_utf8 (facts.songName));
    add ("Length", format_clock (view.durationSec, 1) + "  (" + py_fixed (view.durationSec, 1) + " s)");
    add ("Beats", std::to_string (view.beats.size()));
    add ("Bars", bars_value (view, facts));
    add ("Tempo", tempo_value (view));
    if (! view.meterRuns.empty())
        add ("Time signatures", meter_runs_value (view.meterRuns));
    // This test guards the dereference of the threshold in bars_to_check_value.
    if (view.flagThreshold)
        add ("Bars to check", bars_to_check_value (view));
    // One nonzero count is enough for the row, and then both are shown, even if the other is 0.
    if (view.filledBeats > 0 || view.bridgedBeats > 0)
        add ("Filled-in beats", std::to_string (view.filledBeats) + " interpolated, " + std::to_string (view.bridgedBeats) + " across gaps");
    if (const std::uint64_t corrected = count_corrected_bars (map); corrected > 0)
        add ("Corrected bars", std::to_string (corrected));
    if (std::string text = regridded_bars_text (map, view); ! text.empty())
        add ("Tempo corrected", std::move (text));
    if (std::string text = tempo_correction_text (map, facts.barNumbers); ! text.empty())
        add ("Half/double tempo corrected", std::move (text));
    if (std::string text = user_tempo_text (map, facts.barNumbers); ! text.empty())
        add ("Tempo set by you", std::move (text));
    if (! view.lanes.empty())
        add ("Hits", hits_value (view));
    if (map.vocals->version > 0)
        add ("Vocals", vocals_value (map));
    // Explains the numbering only when the first shown bar is not 1.
    if (! view.bars.empty() && view.bars.front().number != 1)
        add ("Bar numbers", "as REAPER counts them: the lead-in before the first downbeat is bar 1, so the first full bar is bar 2");
    // Pushed directly, since add always leaves the detail empty.
    rows.push_back (analysed_with (map));
    if (! facts.shownBy.empty())
        add ("Shown by", std::string (facts.shownBy));
    return rows;
}

} // namespace velmora
