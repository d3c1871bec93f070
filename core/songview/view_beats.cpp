// Finding a time among the song view's beats and bars, for the show readout and its countdowns.

#include "core/songview/song_view.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

namespace
{
    // Added to the time before searching, so a beat at 10.0000005 s already counts as reached at
    // 10 s.
    constexpr double same_time = 1e-6;
    constexpr double beat_reach = 0.035; // a time this close to a beat is on it
} // namespace

// Finds the first beat after the time and steps back one, which needs beats in ascending time. The
// check for the first position keeps the unsigned result from wrapping.
std::optional<std::uint64_t> SongView::beat_at_or_before (double time) const
{
    const auto after = std::upper_bound (beats.begin(), beats.end(), time + same_time,
                                         [] (double x, const ViewBeat& beat) { return x < beat.t; });
    if (after == beats.begin())
        return std::nullopt;
    return static_cast<std::uint64_t> (after - beats.begin()) - 1;
}

// With bars starting at beats 0, 4 and 8, beat 5 finds the third bar as the first one after it and
// returns index 1.
std::uint64_t SongView::bar_of_beat (std::uint64_t beat) const
{
    const auto after = std::upper_bound (bars.begin(), bars.end(), beat,
                                         [] (std::uint64_t b, const ViewBar& bar) { return b < bar.firstBeat; });
    if (after == bars.begin())
        return 0;
    return static_cast<std::uint64_t> (after - bars.begin()) - 1;
}

// Without bars the last beat lasts until the end of the song.
double SongView::beat_end (std::uint64_t beat) const
{
    if (bars.empty())
        return beat + 1 < beats.size() ? beats[beat + 1].t : durationSec;
    const ViewBar& bar = bars[bar_of_beat (beat)];
    if (beat + 1 < bar.firstBeat + bar.beatCount && beat + 1 < beats.size())
        return beats[beat + 1].t;
    return bar.end;
}

std::optional<SongView::NearBeat> SongView::beat_near (double time) const
{
    if (beats.empty() || bars.empty())
        return std::nullopt;
    // n is the first beat at or after time, so only n - 1 and n can be nearest.
    const auto n = static_cast<std::uint64_t> (
        std::lower_bound (beats.begin(), beats.end(), time, [] (const ViewBeat& beat, double x) { return beat.t < x; }) - beats.begin());
    std::optional<NearBeat> found;
    double best = beat_reach;
    const auto consider = [&] (std::uint64_t i) {
        const double d = std::abs (beats[i].t - time);
        // Equality lets the later beat win a tie and admits a distance of exactly 0.035 s.
        if (d <= best)
        {
            found = NearBeat { i, true };
            best = d;
        }
    };
    if (n > 0)
        consider (n - 1);
    if (n < beats.size())
        consider (n);
    if (found)
        return found;
    // No beat is in reach, so the earlier one counts only while its span lasts.
    if (n > 0 && time < beat_end (n - 1))
        return NearBeat { n - 1, false };
    return std::nullopt;
}

} // namespace velmora
