/*
 * Turns the tempo corrections carried by a map into per-bar flags and display text. Two
 * independent paths share the beat list and the first-beat index of each bar: one starts from the
 * "relevelled" flag on bars and looks up which relevel range and pins account for it, the other
 * starts from the user's tempo ranges and looks for bars with beats inside them. The text
 * functions pair bar b with numbers[b] and ignore whatever one of the two lists has beyond the
 * other. Nothing here changes the map.
 */
#include "core/editing/tempo_facts.h"

#include "core/beatmap/beat_map.h"
#include "core/decoder/map_queries.h"
#include "core/decoder/redecode.h"
#include "core/editing/beat_queries.h"
#include "core/editing/constraint_lists.h"
#include "core/editing/tempo_span_texts.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace velmora
{

namespace
{

constexpr double fallback_delta_seconds = 0.035;

// Catches every standard exception, so a map whose decoder parameters can't be had still gets its
// flags and text instead of failing the whole display.
double relevel_tolerance (const BeatMap& map)
{
    try
    {
        return full_params_of_map (map).delta_c;
    }
    catch (const std::exception&)
    {
        return fallback_delta_seconds;
    }
}

std::vector<Constraint> relevel_pins (const std::vector<Constraint>& constraints)
{
    std::vector<Constraint> pins;
    for (const Constraint& c : constraints)
        if (c.kind == "PinBeat" && c.is_relevel())
            pins.push_back (c);
    return pins;
}

// The beats of bar b: [first, end) in the beat list.
std::pair<std::size_t, std::size_t> beats_of_bar (const BeatMap& map, const std::vector<std::size_t>& first, std::size_t b)
{
    // Needs first[b] to be at most the beat count, since count - from is unsigned and would wrap
    // below zero. A negative beatCount counts as 0, and a bar running past the list is cut: with
    // 10 beats, first 8 and beatCount 4 the result is [8, 10).
    const std::size_t count = map.beats->size();
    const std::size_t from = first[b];
    const auto length = static_cast<std::size_t> (std::max<std::int64_t> (0, (*map.bars)[b].beatCount));
    return { from, from + std::min (length, count - from) };
}

bool holds_beat_in (const BeatMap& map, std::pair<std::size_t, std::size_t> beats, const Constraint& range)
{
    // A missing end reads as 0 s, so a range with neither end can match only a beat at exactly 0.
    const double t0 = range.t0.value_or (0.0);
    const double t1 = range.t1.value_or (0.0);
    for (std::size_t i = beats.first; i < beats.second; ++i)
        if (t0 <= (*map.beats)[i].t && (*map.beats)[i].t <= t1)
            return true;
    return false;
}

std::string span_text (std::int64_t first, std::int64_t last)
{
    return first == last ? "bar " + std::to_string (first) : "bars " + std::to_string (first) + " to " + std::to_string (last);
}

} // namespace

std::string tempo_detected_text (bool halved)
{
    return halved ? "detected at double tempo" : "detected at half tempo";
}

// Works on beat indices rather than times: each range becomes an index interval and is tested
// against the indices of the bar's own beats. A bar that isn't relevelled, or whose first beat
// index lies past the list, keeps both range flags false.
std::vector<RelevelFlags> relevelled_spans (const BeatMap& map)
{
    const auto& bars = *map.bars;
    std::vector<RelevelFlags> flags (bars.size());
    const std::vector<Constraint> ranges = relevel_ranges (map.constraints);
    const std::vector<Constraint> pins = relevel_pins (map.constraints);
    // The decoder parameters are looked up only when there is a range to compare with; without
    // ranges the tolerance is never used.
    const double delta = ranges.empty() ? 0.0 : relevel_tolerance (map);

    std::vector<double> times;
    times.reserve (map.beats->size());
    for (const Beat& beat : *map.beats)
        times.push_back (beat.t);
    const std::vector<std::size_t> first = bar_first_beats (map);

    for (std::size_t b = 0; b < bars.size(); ++b)
    {
        flags[b].relevelled = bars[b].has_flag ("relevelled");
        if (! flags[b].relevelled || first[b] >= times.size())
            continue;
        const std::size_t j = first[b];
        const auto count = static_cast<std::size_t> (std::max<std::int64_t> (0, bars[b].beatCount));
        for (const Constraint& range : ranges)
        {
            // The binary search relies on the beat times being in ascending order.
            const auto index_of = [&times] (double t) {
                return static_cast<std::size_t> (std::lower_bound (times.begin(), times.end(), t) - times.begin());
            };
            // Both ends move earlier by the same delta, so a beat slightly ahead of a boundary
            // counts as lying on it. With delta 0.035 and a range of 10 to 20 s, a beat at 9.97 is
            // inside (9.965 or later), while one at 19.97 is already outside.
            const std::size_t a = index_of (range.t0.value_or (0.0) - delta);
            const std::size_t z = index_of (range.t1.value_or (0.0) - delta);
            // Overlap of two half-open index intervals, [j, j + count) and [a, z). A bar with j =
            // 8 and count = 4 overlaps a range starting at beat 11 but not one starting at beat
            // 12.
            if (j < z && a < j + count)
            {
                flags[b].relevelledInRange = true;
                flags[b].relevelledWithPin = any_pin_inside (pins, range);
                break;
            }
        }
    }
    return flags;
}

std::string tempo_correction_text (const BeatMap& map, const std::vector<std::int64_t>& numbers)
{
    struct Span
    {
        std::int64_t first = 0;
        std::int64_t last = 0;
        bool in_range = false;
        bool with_pin = false;
    };
    const std::vector<RelevelFlags> flags = relevelled_spans (map);
    std::vector<Span> spans;
    for (std::size_t i = 0; i < flags.size() && i < numbers.size(); ++i)
    {
        const RelevelFlags& f = flags[i];
        if (! f.relevelled)
            continue;
        // Bars that aren't relevelled are skipped without closing the span; the jump they leave in
        // the numbers does that. Bars 12, 13 and 15 with equal flags give "bars 12 to 13" and "bar
        // 15". A repeated number is not last + 1 either, so it opens a new span.
        if (! spans.empty() && numbers[i] == spans.back().last + 1 && f.relevelledInRange == spans.back().in_range
            && f.relevelledWithPin == spans.back().with_pin)
            spans.back().last = numbers[i];
        else
            spans.push_back ({ numbers[i], numbers[i], f.relevelledInRange, f.relevelledWithPin });
    }

    std::string text;
    for (const Span& span : spans)
    {
        text += (text.empty() ? "" : "; ") + span_text (span.first, span.last);
        // A relevelled bar that matched no range is still listed, but without a direction, because
        // only a matching range and its pins tell halving from doubling.
        if (span.in_range)
            text += " (" + tempo_detected_text (span.with_pin) + ")";
    }
    return text;
}

std::vector<std::uint8_t> bars_in_user_tempo (const BeatMap& map)
{
    const std::vector<Constraint> ranges = user_tempo_ranges (map);
    std::vector<std::uint8_t> flags (map.bars->size(), 0);
    if (ranges.empty())
        return flags;
    const std::vector<std::size_t> first = bar_first_beats (map);
    for (std::size_t b = 0; b < flags.size(); ++b)
    {
        const auto beats = beats_of_bar (map, first, b);
        flags[b] = std::any_of (ranges.begin(), ranges.end(), [&] (const Constraint& r) { return holds_beat_in (map, beats, r); }) ? 1 : 0;
    }
    return flags;
}

std::string user_tempo_text (const BeatMap& map, const std::vector<std::int64_t>& numbers)
{
    std::vector<Constraint> ranges = user_tempo_ranges (map);
    // Sorts this function's own list, so the order of the map's constraints stays as it is.
    std::stable_sort (ranges.begin(), ranges.end(),
                      [] (const Constraint& a, const Constraint& b) { return a.t0.value_or (0.0) < b.t0.value_or (0.0); });
    const std::vector<std::size_t> first = bar_first_beats (map);
    const std::size_t bar_count = std::min (map.bars->size(), numbers.size());

    std::string text;
    for (const Constraint& range : ranges)
    {
        std::optional<std::int64_t> from;
        std::int64_t to = 0;
        for (std::size_t b = 0; b < bar_count; ++b)
            if (holds_beat_in (map, beats_of_bar (map, first, b), range))
            {
                // The first matching bar fixes from, and each later match moves to, so the text
                // covers everything between the two even if a bar in the middle holds no beat of
                // the range.
                from = from.value_or (numbers[b]);
                to = numbers[b];
            }
        if (! from)
            continue;
        text += (text.empty() ? "" : "; ") + span_text (*from, to);
        if (const auto bpm = median_beat_in (map, range.t0.value_or (0.0), range.t1.value_or (0.0)))
            text += " at " + bpm_text (*bpm);
    }
    return text;
}

} // namespace velmora
