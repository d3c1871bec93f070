/*
 * Compares the map before and after a tempo command and writes the result as one paragraph. The
 * added TempoRange is found first, since its t0 and t1 drive the bar span, the tempo, the fit and
 * the short-bar check. Each part is then appended in reading order and brings its own trailing
 * blank, so parts that do not apply drop out without leaving gaps.
 */
#include "core/editing/tempo_report.h"

#include "core/beatmap/beat_map.h"
#include "core/decoder/redecode.h"
#include "core/editing/moved_markers.h"
#include "core/editing/tempo_fit.h"
#include "core/editing/tempo_texts.h"
#include "core/numbers/reference_numbers.h"

namespace velmora
{
namespace
{

std::string report_title (int kind)
{
    switch (kind)
    {
        case 0: return "Tempo doubled";
        case 1: return "Tempo halved";
        case 2: return "Tempo halved, shifted one beat";
        default: return {};
    }
}

std::string marker_label (const std::string& name)
{
    return name.empty() ? std::string ("a marker without a name") : "'" + name + "'";
}

// The id counter of the old map is the key: the constraint added next carries that id, which tells
// it from older user ranges. The pointer leads into after.constraints, so it must not outlive that
// list.
const Constraint* added_range (const BeatMap& before, const BeatMap& after)
{
    for (const auto& c : after.constraints)
        if (c.kind == "TempoRange" && c.origin == "user" && c.id == before.nextIds.constraints)
            return &c;
    return nullptr;
}

} // namespace

std::string marker_place_report (const BeatMap& before, const BeatMap& after)
{
    if (after.cues.empty())
        return {};
    const auto moved = moved_markers (before, after);
    if (moved.empty())
        return "Your markers stay at their times, on the same bars and beats. ";
    const auto& first = moved.front();
    return "Your markers stay at their times; " + std::to_string (moved.size())
           + (moved.size() == 1 ? " now lies" : " now lie") + " on another bar or beat ("
           + (moved.size() > 1 ? "the first: " : "") + marker_label (first.name) + " was at "
           + bar_beat_text (first.before) + ", now " + bar_beat_text (first.after) + "). ";
}

std::string tempo_change_report (const BeatMap& before, const BeatMap& after, int kind)
{
    const Constraint* range = added_range (before, after);
    if (range == nullptr)
        return {};
    const double t0 = range->t0.value_or (0.0);
    const double t1 = range->t1.value_or (0.0);

    std::string text = report_title (kind);
    // Title 2 already holds a comma, so its span needs another one. Kind 0 over bars 7 to 8 at 120
    // gives "Tempo doubled from bar 7 to bar 8: 120 BPM. ".
    if (const auto span = bars_with_beats_in (after, t0, t1))
        text += (kind == 2 ? ", " : " ") + std::string ("from ") + bar_span_text (*span);
    if (const auto bpm = median_beat_in (after, t0, t1))
        text += ": " + bpm_text (*bpm);
    text += ". ";

    // The new map comes first here, unlike in the other calls that take both maps; both have the
    // same type, so the compiler would not notice a swap.
    const TempoFit fit = check_tempo_fit (after, before, *range, full_params_of_map (after));
    if (! fit.fits())
        text += "Not all of the time selection could be counted at that tempo: " + misfit_text (after, fit)
                + ", so check it by ear. ";
    if (! fit.quietPassages.empty())
        text += quiet_passages_text (fit.quietPassages) + " ";
    if (kind == 1 || kind == 2)
        if (const auto short_bars = short_bars_in (after, t0, t1))
            text += "The bars there came out " + py_fixed (short_bars->medianBeats, 0)
                    + " beats long, half the song's usual " + std::to_string (short_bars->usualBeats)
                    + ": check them by ear. ";
    text += marker_place_report (before, after);
    text += "Ctrl+Z takes it back.";
    return text;
}

} // namespace velmora
