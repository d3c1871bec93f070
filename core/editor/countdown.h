#pragma once

// How far a marker is from a time, as the show view tells a performer: in bars and beats on
// the grid ("in 2 bars 1 beat", a count-in "3", "now"), else in seconds ("in 4.3 s").

#include <cstdint>
#include <string>

namespace velmora
{

struct SongView;

/** The distance from one time to another. All counts are 0 and the flags false unless set. */
struct Countdown
{
    double seconds = 0.0;        ///< target minus start (in the show readout, over the playback rate)
    bool now = false;            ///< say "now"
    bool onGrid = false;         ///< the target lies on the beat grid, so the counts are set
    bool onBeat = false;         ///< the target is within 0.035 s of a beat
    std::int64_t beats = 0;      ///< steps from the start's beat to the target's
    std::int64_t bars = 0;       ///< whole bars in that distance
    std::int64_t beatsOver = 0;  ///< beats left after the whole bars
    std::int64_t barNumber = 0;  ///< displayed bar number of the target's beat
    std::int32_t beatNumber = 0; ///< the target beat's number in its bar
};

/** Whole bars count from the start's beat to the same-numbered beat of a following bar; a
    start before the first beat counts one step onto it. */
[[nodiscard]] Countdown bars_and_beats_between (const SongView& view, double start, double target);

/** "now", "in 2 bars 1 beat", "in 1 bar", "3", or "in " and format_countdown. */
[[nodiscard]] std::string countdown_text (const Countdown& countdown);

/** "4.3 s" below 59.95 s, then format_clock with one decimal ("1:00.0"); a negative value or
    NaN counts as 0. The digits never depend on the locale. */
[[nodiscard]] std::string format_countdown (double seconds);

/** The beat light's brightness, 0 to 1: a flash of 0.15 s (half the beat when that is shorter)
    fading out, full on a downbeat and half on other beats. */
[[nodiscard]] double pulse_level (double sinceBeat, double beatLength, bool downbeat) noexcept;

} // namespace velmora
