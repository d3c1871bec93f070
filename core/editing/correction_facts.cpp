/*
 * Reads a map's constraints and bar flags and turns them into per-bar flags or ready-made
 * sentences; nothing in the map changes. Relevelled bars go through relevelled_spans, whose flags
 * tempo_correction_text joins into runs, while the user's tempos are read straight from their
 * TempoRange constraints. The two kinds use different edges: relevel ranges are shifted back by
 * the decoder's tolerance and leave out their end, user ranges are taken as they stand. Displayed
 * bar numbers are passed in and matched to bars by position. The last two functions serve a
 * re-analysis, one before it and one after.
 */
#include "core/editing/correction_facts.h"

#include "core/beatmap/beat_map.h"
#include "core/decoder/map_queries.h"
#include "core/decoder/redecode.h"
#include "core/editing/beat_queries.h"
#include "core/editing/constraint_lists.h"
#include "core/editing/tempo_carry.h"
#include "core/editing/tempo_texts.h"
#include "core/text/clock_text.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace velmora
{
namespace
{

// Why a carried range that no decode can follow was left out of the re-analysis.
constexpr const char* unfollowed_text
    = "its shortest and longest beat intervals are not both set, above zero and in order, and the re-analysis "
      "could not keep it";

// The decoder's tolerance when the map's own set cannot be had (its default delta_c).
constexpr double fallback_delta = 0.035;

// A map whose parameters cannot be had still gets its bars marked, with the default tolerance,
// instead of failing the whole text.
double delta_of (const BeatMap& map)
{
    try
    {
        return full_params_of_map (map).delta_c;
    }
    catch (const std::exception&)
    {
        return fallback_delta;
    }
}

bool relevel_pin_within (const BeatMap& map, const Constraint& range)
{
    const double t0 = range.t0.value_or (0.0);
    const double t1 = range.t1.value_or (0.0);
    for (const auto& c : map.constraints)
        if (c.kind == "PinBeat" && c.is_relevel() && t0 <= c.t.value_or (0.0) && c.t.value_or (0.0) <= t1)
            return true;
    return false;
}

// A run of bars being gathered; its two flags hold for every bar in it, which is why extends
// compares them.
struct CorrectionSpan
{
    BarRange bars;
    bool inRange = false;
    bool withPin = false;
};

bool extends (const CorrectionSpan& span, std::int64_t number, const RelevelFlags& flags)
{
    // The limit is tested first because last + 1 would overflow at the largest value.
    return span.bars.last < std::numeric_limits<std::int64_t>::max() && number == span.bars.last + 1
           && span.inRange == flags.relevelledInRange && span.withPin == flags.relevelledWithPin;
}

std::string place_of (const BeatMap& map, const Constraint& range)
{
    const double t0 = range.t0.value_or (0.0);
    const double t1 = range.t1.value_or (0.0);
    // A range without bars to name is described by its clock times instead.
    if (const auto span = bars_with_beats_in (map, t0, t1))
        return "from " + bar_span_text (*span);
    return "from " + format_clock (t0, 1) + " to " + format_clock (t1, 1);
}

} // namespace

std::string tempo_detected_text (bool halved)
{
    return halved ? "detected at double tempo" : "detected at half tempo";
}

std::vector<RelevelFlags> relevelled_spans (const BeatMap& map)
{
    const auto& bars = *map.bars;
    std::vector<RelevelFlags> flags (bars.size());
    const auto ranges = relevel_ranges (map.constraints);
    const double delta = ranges.empty() ? fallback_delta : delta_of (map);

    std::vector<double> times;
    times.reserve (map.beats->size());
    for (const auto& beat : *map.beats)
        times.push_back (beat.t);
    std::sort (times.begin(), times.end()); // already so in a valid map; binary search needs it
    const auto first_at_or_after = [&] (double t) {
        return static_cast<std::size_t> (std::lower_bound (times.begin(), times.end(), t) - times.begin());
    };

    const auto starts = bar_first_beats (map);
    for (std::size_t i = 0; i < bars.size(); ++i)
    {
        flags[i].relevelled = bars[i].has_flag ("relevelled");
        if (! flags[i].relevelled)
            continue;
        const std::size_t j = starts[i];
        // A negative beatCount would turn into a huge unsigned count, so it is taken as 0.
        const std::size_t count = static_cast<std::size_t> (std::max<std::int64_t> (bars[i].beatCount, 0));
        for (const auto& range : ranges)
        {
            // Beats a up to but not including b belong to the range. With delta 0.035 and a range
            // from 10 to 12, the limits are 9.965 and 11.965: a beat at 9.97 is in, one at 12 is
            // out.
            const std::size_t a = first_at_or_after (range.t0.value_or (0.0) - delta);
            const std::size_t b = first_at_or_after (range.t1.value_or (0.0) - delta);
            // Both index runs leave out their end, so a bar whose first beat is b lies outside the
            // range.
            if (j < b && a < j + count)
            {
                flags[i].relevelledInRange = true;
                flags[i].relevelledWithPin = relevel_pin_within (map, range);
                break;
            }
        }
    }
    return flags;
}

std::string tempo_correction_text (const BeatMap& map, const std::vector<std::int64_t>& bar_numbers)
{
    const auto flags = relevelled_spans (map);
    std::vector<CorrectionSpan> spans;
    // Stopping at the shorter list keeps the index valid in both if the numbers do not cover every
    // bar.
    for (std::size_t i = 0; i < flags.size() && i < bar_numbers.size(); ++i)
    {
        if (! flags[i].relevelled)
            continue;
        const std::int64_t number = bar_numbers[i];
        // Bars numbered 12, 13 and 14 with equal flags give one span; a gap in the numbers or a
        // change of flag begins another.
        if (! spans.empty() && extends (spans.back(), number, flags[i]))
            spans.back().bars.last = number;
        else
            spans.push_back (CorrectionSpan { BarRange { number, number }, flags[i].relevelledInRange,
                                              flags[i].relevelledWithPin });
    }
    std::string text;
    for (const auto& span : spans)
    {
        if (! text.empty())
            text += "; ";
        text += bars_text (span.bars);
        // A pin marks a halving, so such bars had been detected at double tempo; for bars outside
        // every relevel range the direction is not known and no words are added.
        if (span.inRange)
            text += " (" + tempo_detected_text (span.withPin) + ")";
    }
    return text;
}

std::vector<bool> bars_in_user_tempo (const BeatMap& map)
{
    const auto ranges = user_tempo_ranges (map);
    const auto starts = bar_first_beats (map);
    std::vector<bool> flags (map.bars->size(), false);
    for (std::size_t i = 0; i < flags.size(); ++i)
        for (const auto& range : ranges)
            if (bar_holds_beat_in (map, starts, i, range.t0.value_or (0.0), range.t1.value_or (0.0)))
            {
                flags[i] = true;
                break;
            }
    return flags;
}

std::string user_tempo_text (const BeatMap& map, const std::vector<std::int64_t>& bar_numbers)
{
    auto ranges = user_tempo_ranges (map);
    std::stable_sort (ranges.begin(), ranges.end(), [] (const Constraint& x, const Constraint& y) {
        return x.t0.value_or (0.0) < y.t0.value_or (0.0);
    });
    const auto starts = bar_first_beats (map);
    std::string text;
    for (const auto& range : ranges)
    {
        const double t0 = range.t0.value_or (0.0);
        const double t1 = range.t1.value_or (0.0);
        const auto span = bar_span_of (map, starts, bar_numbers, t0, t1);
        if (! span.has_value())
            continue;
        if (! text.empty())
            text += "; ";
        text += bars_text (*span);
        // Without a median the bars are still named and only the tempo is left out.
        if (const auto bpm = median_beat_in (map, t0, t1))
            text += " at " + bpm_text (*bpm);
    }
    return text;
}

std::string reanalyse_blocker (const BeatMap& map)
{
    // Corrections that can be gathered settle the matter; the checks below only look for the
    // reason when they cannot.
    if (user_tempo_corrections (map).has_value())
        return {};
    if (has_outside_corrections (map))
        return "This beat map has beat corrections made outside the app that Re-analyse can't carry over to a new "
               "analysis: it would lose them. Re-analyse it with the tool that made them.";
    const auto ranges = user_tempo_ranges (map);
    for (const auto& c : map.constraints)
    {
        const double t = c.t.value_or (0.0);
        if (c.origin == "user" && c.kind == "PinBeat" && ! any_range_covers (ranges, t))
            return "This beat map holds beat corrections of yours that Re-analyse cannot carry over to a new analysis: "
                   "a beat pinned at "
                   + format_clock (t, 1)
                   + ", outside the bars whose tempo you set, would be lost. Ctrl+Z back to before it was pinned, or "
                     "re-analyse the map with the tool that pinned it.";
    }
    return {};
}

std::string reanalysis_tempo_report (const BeatMap& reanalysed, const CarriedTempo& carried)
{
    if (carried.ranges.empty())
        return {};
    std::vector<std::string> staying;
    std::string misfits;
    for (const auto& [range, fit, followed] : carried.ranges)
    {
        std::string place = place_of (reanalysed, range);
        // A range that no decode followed is a misfit whatever its fit says, and it gets the fixed
        // reason in place of misfit_text.
        if (! followed || ! fit.fits())
        {
            misfits += "The tempo you set " + place + " no longer fits the new analysis: "
                       + (followed ? misfit_text (reanalysed, fit) : unfollowed_text)
                       + ", so check it, or take the re-analysis back. ";
            continue;
        }
        if (const auto bpm = median_beat_in (reanalysed, range.t0.value_or (0.0), range.t1.value_or (0.0)))
            place += " (" + bpm_text (*bpm) + ")";
        staying.push_back (std::move (place));
    }
    std::string text;
    if (staying.size() == 1)
        text = "The tempo you set " + staying.front() + " stays. ";
    else if (staying.size() > 1)
        text = "The " + std::to_string (staying.size()) + " tempos you set stay. ";
    // The tempos that stay are told first; the misfits follow in the order they were carried.
    return text + misfits;
}

} // namespace velmora
