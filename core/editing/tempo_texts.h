#pragma once

// The small texts and facts the tempo reports are built from: which bars a time range covers,
// the tempo there, and why a corrected tempo does not fit. Times are seconds; numbers in the
// texts are plain decimal and never depend on the locale.

#include "core/editing/tempo_types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

struct BeatMap;

/** The first and last displayed bar number of a run of bars. */
struct BarRange
{
    std::int64_t first = 0;
    std::int64_t last = 0;
};

/** The median beats per bar of the whole bars of a span, against the song's usual count. */
struct ShortBars
{
    double medianBeats = 0.0;     ///< beats per bar
    std::int64_t usualBeats = 0;  ///< the evidence's dominant meter
};

/** Whether bar i of the map holds, among its beatCount beats from starts[i] on, a beat with
    t0 <= t <= t1. starts comes from bar_first_beats (beat_queries.h); i must be below the number of bars. */
[[nodiscard]] bool bar_holds_beat_in (const BeatMap& map, const std::vector<std::size_t>& starts, std::size_t i, double t0,
                                      double t1);

/** The first and last of numbers (one per bar, in bar order) whose bar holds a beat with
    t0 <= t <= t1, walking the bars while the index is below both counts; none when no bar
    does. starts comes from bar_first_beats (beat_queries.h). A bar without beats never counts. */
[[nodiscard]] std::optional<BarRange> bar_span_of (const BeatMap& map, const std::vector<std::size_t>& starts,
                                                  const std::vector<std::int64_t>& numbers, double t0, double t1);

/** The displayed bar numbers (display_bar_numbers) of the first and last bar holding a beat
    with t0 <= t <= t1; none when no bar does. */
[[nodiscard]] std::optional<BarRange> bars_with_beats_in (const BeatMap& map, double t0, double t1);

/** "bar 7" for a span of one bar, else "bar 7 to bar 8". */
[[nodiscard]] std::string bar_span_text (const BarRange& span);

/** "bar 7" for a span of one bar, else "bars 7 to 8": the form of the song view's summaries. */
[[nodiscard]] std::string bars_text (const BarRange& span);

/** The tempo rounded half to even to a whole number, and " BPM": "120 BPM". */
[[nodiscard]] std::string bpm_text (double bpm);

/** The median bpm of the tempo segments that start within t0 - 1e-9 .. t1; when none does,
    the bpm of the first segment holding t0 (its t0 at most t0, its t1 above it); else none. */
[[nodiscard]] std::optional<double> median_beat_in (const BeatMap& map, double t0, double t1);

/** Why a fit measured on map is not good: too few beats, and where the count of beats starts
    again ("at bar 33", "at 1:23.3" or "in it") and in how many more places. Empty for a good
    fit. */
[[nodiscard]] std::string misfit_text (const BeatMap& map, const TempoFit& fit);

/** "No beats from A to B (a quiet passage)." or, for more, "No beats from A to B, from C to D
    and from E to F (quiet passages)."; the times as clock texts with one decimal. Empty for
    an empty list. */
[[nodiscard]] std::string quiet_passages_text (const std::vector<QuietPassage>& passages);

/** The median beats of the whole bars (partial "none", at least one beat) holding a beat in
    t0..t1, with the song's usual beats per bar, when that median is at most half the usual
    count; none otherwise or without such bars. */
[[nodiscard]] std::optional<ShortBars> short_bars_in (const BeatMap& map, double t0, double t1);

} // namespace velmora
