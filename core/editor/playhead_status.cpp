/*
 * Finds the current beat by bisection, takes the bar from that beat and the tempo from the time
 * itself, then joins the results into one line of text. Fields and text are filled side by side,
 * so a missing bar or tempo leaves its field empty and its words out. Beats and bars must be in
 * time order for the searches to hold.
 */
#include "core/editor/playhead_status.h"

#include "core/editing/correction_facts.h"
#include "core/editor/editor_model.h"
#include "core/numbers/reference_numbers.h"
#include "core/text/clock_text.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

namespace
{
    constexpr double same_time = 1e-6;
    constexpr const char* part_gap = "   ";

    std::string note (const std::string& text)
    {
        return "  (" + text + ")";
    }
} // namespace

PlayheadStatus status_at (const EditorModel& model, double t)
{
    PlayheadStatus status;
    status.timeText = format_clock (t, 2);
    const auto& view = model.view;
    if (! view)
    {
        status.line = status.timeText;
        return status;
    }

    const auto& beats = view->beats;
    std::string text = beats.empty() ? "no beats" : "before the first beat";
    // Counts the beats before t + 1e-6, so a beat at 10.0 is already current at 9.9999995 and a
    // rounding error in t doesn't show the beat before it.
    const auto c = static_cast<std::size_t> (
        std::lower_bound (beats.begin(), beats.end(), t + same_time, [] (const ViewBeat& b, double x) { return b.t < x; }) - beats.begin());
    if (c > 0)
    {
        const ViewBeat& beat = beats[c - 1];
        status.beat = static_cast<std::int32_t> (beat.number);
        text = "beat " + std::to_string (beat.number);

        const auto& bars = view->bars;
        // Searching with the beat's time instead of t keeps bar and beat consistent: after a bar's
        // end, its last beat is still shown with its own bar.
        const auto after = std::upper_bound (bars.begin(), bars.end(), beat.t + same_time,
                                             [] (double x, const ViewBar& bar) { return x < bar.start; });
        if (after != bars.begin())
        {
            const ViewBar& bar = *(after - 1);
            status.bar = bar.number;
            status.label = bar.label;
            status.uncertain = bar.uncertain;
            status.regridded = bar.regridded;
            status.relevelled = bar.relevelled;
            status.relevelledInRange = bar.relevelledInRange;
            status.relevelledWithPin = bar.relevelledWithPin;
            status.userTempo = bar.userTempo;
            status.conf = bar.conf;
            text = "bar " + std::to_string (bar.number) + ", " + text;
            // A confidence of 0.456 reads as 46 %.
            if (bar.uncertain)
                text += "  (to check: confidence " + std::to_string (static_cast<long long> (std::round (bar.conf * 100.0))) + " %)";
            if (bar.regridded)
                text += note ("tempo corrected");
            if (bar.relevelled)
                text += note ("half/double tempo corrected"
                              + (bar.relevelledInRange ? ": " + tempo_detected_text (bar.relevelledWithPin) : std::string()));
            if (bar.userTempo)
                text += note ("tempo set by you");
        }
    }

    // The first match wins, so where two segments meet, the earlier one holds right up to its end;
    // the tolerance only matters where no earlier segment covers t.
    const auto segment = std::find_if (view->tempo.begin(), view->tempo.end(),
                                       [t] (const ViewTempo& s) { return s.t0 - same_time <= t && t < s.t1; });
    if (segment != view->tempo.end())
        status.bpm = segment->bpm;

    status.line = status.timeText + part_gap + text;
    if (status.bpm)
        status.line += part_gap + py_fixed (*status.bpm, 1) + " BPM";
    if (! status.label.empty())
        status.line += part_gap + status.label;
    return status;
}

} // namespace velmora
