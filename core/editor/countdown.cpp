/*
 * Measures the way from one time to another on the beat grid and phrases it for a performer. The
 * measuring step fills a Countdown, and the text step picks the most musical wording its fields
 * allow: "now", a count of beats, bars and beats, or seconds. A target off the grid leaves the
 * counts at 0, which leads to seconds. The brightness of the beat light is worked out separately
 * from the time since the last beat.
 */
#include "core/editor/countdown.h"

#include "core/numbers/reference_numbers.h"
#include "core/songview/song_view.h"
#include "core/text/clock_text.h"
#include "core/text/text_helpers.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

namespace
{
    constexpr double clock_from = 59.95;  // from here "%.1f" would read 60.0 s: minutes instead
    constexpr double flash_seconds = 0.15;
} // namespace

Countdown bars_and_beats_between (const SongView& view, double start, double target)
{
    Countdown result;
    result.seconds = target - start;
    const auto near = view.beat_near (target);
    if (! near)
        return result;
    const std::uint64_t d = near->beat;
    result.onGrid = true;
    result.onBeat = near->onBeat;
    result.barNumber = view.bars[view.bar_of_beat (d)].number;
    result.beatNumber = static_cast<std::int32_t> (view.beats[d].number);

    const auto before = view.beat_at_or_before (start);
    std::uint64_t h = before.value_or (0);
    const std::int64_t g = before ? 0 : 1; // stepping onto the first beat
    // The indices are unsigned, so a target before the start's beat must leave here; d - h would
    // wrap round below. The counts stay 0.
    if (d < h)
        return result;
    result.beats = static_cast<std::int64_t> (d - h) + g;

    const std::int64_t c = view.beats[h].number;
    std::int64_t whole = 0;
    // Steps bar by bar to the beat numbered like the start's. In 4/4, from beat 2 of bar 1 (index
    // 1) to beat 3 of bar 3 (index 10), h moves to 5 and then 9, and 13 is too far: 2 bars and 1
    // beat over.
    for (std::uint64_t k = view.bar_of_beat (h) + 1; k < view.bars.size(); ++k)
    {
        const ViewBar& bar = view.bars[k];
        // An empty bar has no beat to land on, and the clamp below needs m - 1 to be at least 0.
        if (bar.beatCount == 0)
            break;
        const std::int64_t first_number = view.beats[bar.firstBeat].number;
        const auto m = static_cast<std::int64_t> (bar.beatCount);
        // A shorter bar gives its last beat: from beat 4, a 3-beat bar is met on beat 3. As c
        // keeps the start's number, a following 4-beat bar is met on beat 4 again.
        const std::uint64_t same = bar.firstBeat + static_cast<std::uint64_t> (std::clamp (c - first_number, std::int64_t { 0 }, m - 1));
        if (same > d)
            break;
        h = same;
        ++whole;
    }
    result.bars = whole;
    result.beatsOver = static_cast<std::int64_t> (d - h) + g;
    return result;
}

std::string countdown_text (const Countdown& countdown)
{
    if (countdown.now)
        return "now";
    if (countdown.onGrid && countdown.beats > 0)
    {
        // Less than a whole bar away, the bare number reads as a count-in.
        if (countdown.bars == 0)
            return std::to_string (countdown.beats);
        std::string text = "in " + count_text (static_cast<std::uint64_t> (countdown.bars), "bar", "bars");
        if (countdown.beatsOver > 0)
            text += " " + count_text (static_cast<std::uint64_t> (countdown.beatsOver), "beat", "beats");
        return text;
    }
    if (countdown.onGrid && countdown.onBeat)
        return "now";
    return "in " + format_countdown (countdown.seconds);
}

std::string format_countdown (double seconds)
{
    const double s = seconds > 0.0 ? seconds : 0.0; // also NaN
    if (s < clock_from)
        return py_fixed (s, 1) + " s";
    return format_clock (s, 1);
}

double pulse_level (double sinceBeat, double beatLength, bool downbeat) noexcept
{
    double length = flash_seconds;
    if (beatLength > 0.0 && beatLength / 2.0 < flash_seconds)
        length = beatLength / 2.0;
    // Written as negated comparisons so that a NaN time since the beat also gives no light; the
    // length test keeps the division below away from zero.
    if (! (sinceBeat >= 0.0) || ! (length > 0.0) || sinceBeat >= length)
        return 0.0;
    // Fades in a straight line: with beats of 0.2 s the flash lasts 0.1 s, so 0.05 s after the
    // beat the level is 0.5 on a downbeat and 0.25 on others.
    return (1.0 - sinceBeat / length) * (downbeat ? 1.0 : 0.5);
}

} // namespace velmora
