/*
 * Answers what a time range covers in a map and phrases the answers for the tempo reports. The bar
 * queries rest on one test, whether a bar holds a beat in the range, which joins the bar list to
 * the beat list through the index of each bar's first beat. The same search with both ends equal
 * turns a single moment into a bar number. Bars, beats, tempo and evidence are read without a
 * test, so a map passed to a function that uses them must have them set.
 */
#include "core/editing/tempo_texts.h"

#include "core/beatmap/beat_map.h"
#include "core/editing/beat_queries.h"
#include "core/export/bar_numbers.h"
#include "core/numbers/reference_numbers.h"
#include "core/text/clock_text.h"
#include "core/text/text_helpers.h"

#include <algorithm>
#include <cassert>

namespace velmora
{

bool bar_holds_beat_in (const BeatMap& map, const std::vector<std::size_t>& starts, std::size_t i, double t0, double t1)
{
    // The assert is gone in release builds, so callers must keep i within both lists themselves.
    assert (i < map.bars->size() && i < starts.size());
    const auto& beats = *map.beats;
    const std::size_t start = starts[i];
    const std::int64_t count = (*map.bars)[i].beatCount;
    // The second condition stops at the end of the beat list when a bar's beatCount reaches past
    // it.
    for (std::int64_t k = 0; k < count && start + static_cast<std::size_t> (k) < beats.size(); ++k)
    {
        const double t = beats[start + static_cast<std::size_t> (k)].t;
        if (t0 <= t && t <= t1)
            return true;
    }
    return false;
}

std::optional<BarRange> bar_span_of (const BeatMap& map, const std::vector<std::size_t>& starts,
                                    const std::vector<std::int64_t>& numbers, double t0, double t1)
{
    const auto& bars = *map.bars;
    const std::size_t n = std::min ({ bars.size(), starts.size(), numbers.size() });
    std::optional<BarRange> span;
    for (std::size_t i = 0; i < n; ++i)
    {
        if (! bar_holds_beat_in (map, starts, i, t0, t1))
            continue;
        // The first match sets both ends and later ones move the last, so a bar without a match
        // between two others is still inside the span: matches in bars 7 and 9 give 7 to 9.
        if (span.has_value())
            span->last = numbers[i];
        else
            span = BarRange { numbers[i], numbers[i] };
    }
    return span;
}

std::optional<BarRange> bars_with_beats_in (const BeatMap& map, double t0, double t1)
{
    return bar_span_of (map, bar_first_beats (map), display_bar_numbers (map), t0, t1);
}

std::string bar_span_text (const BarRange& span)
{
    if (span.first == span.last)
        return "bar " + std::to_string (span.first);
    return "bar " + std::to_string (span.first) + " to bar " + std::to_string (span.last);
}

std::string bars_text (const BarRange& span)
{
    if (span.first == span.last)
        return "bar " + std::to_string (span.first);
    return "bars " + std::to_string (span.first) + " to " + std::to_string (span.last);
}

std::string bpm_text (double bpm)
{
    return py_fixed (bpm, 0) + " BPM";
}

std::optional<double> median_beat_in (const BeatMap& map, double t0, double t1)
{
    const auto& segments = map.tempo->segments;
    std::vector<double> starting;
    // The slack of 1e-9 s lets a segment count whose start fell just below t0 by rounding; the
    // upper end has none.
    for (const auto& s : segments)
        if (t0 - 1e-9 <= s.t0 && s.t0 <= t1)
            starting.push_back (s.bpm);
    if (! starting.empty())
        return py_median (std::move (starting));
    for (const auto& s : segments)
        if (s.t0 <= t0 && s.t1 > t0)
            return s.bpm;
    return std::nullopt;
}

std::string misfit_text (const BeatMap& map, const TempoFit& fit)
{
    std::string text;
    if (fit.beatsFound < fit.beatsExpected)
        text = "the song gives too few beats there (" + std::to_string (fit.beatsFound) + " where "
               + std::to_string (fit.beatsExpected) + " or more were expected)";
    if (fit.restarts > 0)
    {
        if (! text.empty())
            text += ", and ";
        text += "the count of beats starts again ";
        // With both ends equal, a bar is found when one of its beats has exactly this time;
        // otherwise the text falls back to the clock time.
        if (! fit.firstRestart.has_value())
            text += "in it";
        else if (const auto bar = bars_with_beats_in (map, *fit.firstRestart, *fit.firstRestart))
            text += "at bar " + std::to_string (bar->first);
        else
            text += "at " + format_clock (*fit.firstRestart, 1);
        // The first restart is already named, so the rest are counted: three restarts starting at
        // bar 33 end in "at bar 33 and in 2 more places".
        if (fit.restarts >= 2)
            text += " and in " + count_text (static_cast<std::uint64_t> (fit.restarts - 1), "more place", "more places");
    }
    return text;
}

std::string quiet_passages_text (const std::vector<QuietPassage>& passages)
{
    if (passages.empty())
        return {};
    std::string text = "No beats";
    for (std::size_t i = 0; i < passages.size(); ++i)
    {
        // The first passage is tested before the last, so a single passage, which is both, gets
        // the plain " from ".
        if (i == 0)
            text += " from ";
        else if (i + 1 == passages.size())
            text += " and from ";
        else
            text += ", from ";
        text += format_clock (passages[i].start, 1) + " to " + format_clock (passages[i].end, 1);
    }
    text += passages.size() == 1 ? " (a quiet passage)." : " (quiet passages).";
    return text;
}

std::optional<ShortBars> short_bars_in (const BeatMap& map, double t0, double t1)
{
    const auto& bars = *map.bars;
    const auto starts = bar_first_beats (map);
    std::vector<double> counts;
    // Partial bars are left out because their lower beat counts would pull the median down and
    // make ordinary bars look short.
    for (std::size_t i = 0; i < bars.size(); ++i)
        if (bars[i].partial == "none" && bars[i].beatCount >= 1
            && bar_holds_beat_in (map, starts, i, t0, t1))
            counts.push_back (static_cast<double> (bars[i].beatCount));
    if (counts.empty())
        return std::nullopt;
    const double median = py_median (std::move (counts));
    const std::int64_t usual = map.evidence->dominantMeter;
    // Doubling the median avoids halving an odd meter in whole numbers. With a usual 4, a median
    // of 2 gives 4 > 4, false, and is reported; 2.5 gives 5 > 4 and is not.
    if (2.0 * median > static_cast<double> (usual))
        return std::nullopt;
    return ShortBars { median, usual };
}

} // namespace velmora
